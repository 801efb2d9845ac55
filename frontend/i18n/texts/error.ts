import type { TextTable } from './types';

export default {
  'error.network': ['Check your connection and try again.', '请求失败，请检查网络后重试'],
  'error.rateLimit': ['Too many requests. Try again in a moment.', '操作过于频繁，请稍后再试'],
  'error.requestFailed': ['The request failed. Try again shortly.', '请求失败，请稍后重试'],
  'error.serverAddress': ['Enter a valid HTTP or HTTPS server address.', '请输入有效的 HTTP(S) 服务器地址'],
  'error.serviceDown': ['The service is temporarily unavailable. Try again shortly.', '服务正在重启或网络波动，请稍后重试'],
  'error.sessionExpired': ['Your session has expired. Sign in again.', '登录状态已过期，请重新登录'],
  'error.timeout': ['The request timed out. Try again.', '请求超时，请稍后重试。'],
} as const satisfies TextTable;
