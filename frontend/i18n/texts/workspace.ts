import type { TextTable } from './types';

export default {
  'workspace.habitNameRequired': ['Enter a habit name.', '请输入习惯名称'],
  'workspace.listMissing': ['This list no longer exists.', '该清单不存在或已被删除'],
  'workspace.listNameRequired': ['Enter a list name.', '请输入清单名称'],
  'workspace.tagDuplicate': ['A tag with this name already exists.', '已存在同名标签'],
  'workspace.tagMissing': ['This tag no longer exists.', '该标签不存在或已被删除'],
  'workspace.tagNameRequired': ['Enter a tag name.', '请输入标签名称'],
} as const satisfies TextTable;
