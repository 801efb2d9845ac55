import type { TextTable } from './types';

export default {
  'version.changeLog': ['View release notes', '查看更新日志'],
  'version.clientAhead': [
    'The client is newer than the server. Upgrade the server to use all features.',
    '当前客户端版本高于服务端，建议尽快升级服务端以启用全部新功能',
  ],
  'version.clientUpgrade': [
    'The server is now on v{version}. Download the latest client.',
    '服务端已升级至 v{version}，点击前往下载最新客户端',
  ],
  'version.currentServer': ['server v{version}', '当前服务端 v{version}'],
  'version.download': ['Download', '前往下载'],
  'version.legacy': ['Older server (< {version})', '服务端 旧版本 (< {version})'],
  'version.olderServer': ['older server version', '当前服务端版本较旧'],
  'version.server': ['Server v{version}', '服务端 v{version}'],
  'version.serverUpgrade': [
    'Version {version} is available ({host}). Run {command} to upgrade the server before updating desktop or mobile apps.',
    '发现新版本 v{version}（{host}），请先升级服务端（{command}），再更新桌面/手机客户端',
  ],
} as const satisfies TextTable;
