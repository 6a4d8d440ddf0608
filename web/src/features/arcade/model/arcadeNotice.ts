// "Someone sat down at the arcade": a notice sent over the account's presence
// channel when the user newly sits at an arcade table, and the chat line it
// becomes for colleagues in the same room while the sender is still seated
// at that table. Notices are kept for 10 seconds; the sender is the id the
// backend stamps on the broadcast, never a field of the payload.

export const ARCADE_NOTICE = "arcade-open";
export const NOTICE_LIFETIME_MS = 10_000;

export type ArcadeNotice = { id: string; at: number; zoneId: string; roomId: string; userId: string };

export function parseNotice(payload: Record<string, unknown>): ArcadeNotice | null {
  const { type, id, at, zoneId, roomId, from } = payload;
  if (type !== ARCADE_NOTICE) return null;
  if (typeof id !== "string" || id.length > 100 || typeof at !== "number") return null;
  if (typeof zoneId !== "string" || typeof roomId !== "string" || typeof from !== "string") return null;
  return { id, at, zoneId, roomId, userId: from };
}

type Sitter = { id: string; roomId: string; zoneId: string | null; self: boolean };

/** The notices to show now, and those to keep waiting; expired and shown ones are dropped. */
export function sortNotices(
  notices: readonly ArcadeNotice[],
  people: readonly Sitter[],
  now: number,
): { show: ArcadeNotice[]; keep: ArcadeNotice[] } {
  const me = people.find((person) => person.self);
  const show: ArcadeNotice[] = [];
  const keep: ArcadeNotice[] = [];
  for (const notice of notices) {
    if (now - notice.at > NOTICE_LIFETIME_MS) continue;
    const sender = people.find((person) => person.id === notice.userId && !person.self);
    const visible =
      !!me && me.roomId === notice.roomId && sender?.roomId === notice.roomId && sender.zoneId === notice.zoneId;
    (visible ? show : keep).push(notice);
  }
  return { show, keep };
}

/** The chat line: the first word of the name, capitalised, and the invitation. */
export function noticeLine(name: string, invitation: string): string {
  const first = name.trim().split(/\s+/)[0] ?? "";
  return `${first.charAt(0).toUpperCase()}${first.slice(1)}${invitation}`;
}
