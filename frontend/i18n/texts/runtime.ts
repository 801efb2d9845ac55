import type { TextTable } from './types';

export default {
  'runtime.focusIdle': ['No active focus session', '暂无专注'],
  'runtime.focusPaused': ['Focus paused', '专注已暂停'],
  'runtime.focusRunning': ['Focusing', '专注中'],
  'runtime.offline': ['Check your connection and try again.', '请求失败，请检查网络后重试'],
  'runtime.preferencesLogin': ['Sign in to update preferences.', '偏好设置需要先登录'],
  'runtime.profileLogin': ['Sign in to update your profile.', '个人资料需要先登录'],
  'runtime.syncLogin': ['Sign in to sync your data.', '同步前需要先登录'],
} as const satisfies TextTable;
