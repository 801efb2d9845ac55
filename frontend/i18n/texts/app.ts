import type { TextTable } from './types';

export default {
  'app.cancel': ['Cancel', '取消'],
  'app.close': ['Close', '关闭'],
  'app.title': ['Tovimar', '栖格 · Tovimar'],
  'app.widgetTitle': ['Tovimar Desktop Widget', 'Tovimar 桌面小组件'],
  'app.reminderTitle': ['Tovimar Reminders', 'Tovimar 提醒'],
} satisfies TextTable;
