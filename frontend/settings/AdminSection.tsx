// The administration section: invite codes, users with their administrator and active flags,
// and system announcements. Every change goes to the server at once and the list takes the
// server's answer; nothing is queued.

import { AnnouncementsAdmin } from './AnnouncementsAdmin';
import { InvitesAdmin } from './InvitesAdmin';
import type { CurrentUser } from './useSettingsData';
import { UsersAdmin } from './UsersAdmin';

export { useAdminList, type AdminList } from './adminParts';
export { AnnouncementsAdmin } from './AnnouncementsAdmin';
export { InvitesAdmin } from './InvitesAdmin';
export { UsersAdmin } from './UsersAdmin';

/** The administration section: invites, users and announcements, in that order. */
export function AdminSection({ notify, currentUser }: { notify: (text: string) => void; currentUser: CurrentUser | null }) {
  return (
    <div className="flex flex-col gap-4">
      <InvitesAdmin notify={notify} />
      <UsersAdmin notify={notify} currentUser={currentUser} />
      <AnnouncementsAdmin notify={notify} />
    </div>
  );
}
