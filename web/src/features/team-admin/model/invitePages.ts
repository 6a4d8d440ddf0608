import type { AccountInvite } from "../api/accountMembers";

export const INVITES_PAGE_SIZE = 10;

/** The invitations matching the query (e-mail, any case) and the clamped page of them to show. */
export function invitesPage(invites: AccountInvite[], query: string, requestedPage: number) {
  const needle = query.trim().toLowerCase();
  const matching = needle ? invites.filter((invite) => invite.email.toLowerCase().includes(needle)) : invites;
  const pageCount = Math.max(1, Math.ceil(matching.length / INVITES_PAGE_SIZE));
  const page = Math.min(Math.max(1, requestedPage), pageCount);
  const start = (page - 1) * INVITES_PAGE_SIZE;
  return { rows: matching.slice(start, start + INVITES_PAGE_SIZE), page, pageCount };
}

/** The link an invited person opens to join; the token is URL-encoded. */
export function inviteLink(appAddress: string, token: string): string {
  return `${appAddress.replace(/\/+$/, "")}/accept-invite?token=${encodeURIComponent(token)}`;
}
