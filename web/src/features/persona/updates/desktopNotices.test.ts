import { describe, expect, it } from "vitest";
import { takeDesktopNotices, type NoticeState } from "./desktopNotices";
import type { Notification } from "./updates";

const T0 = Date.parse("2026-12-17T09:00:00Z");
const note = (id: string, minutesFromMount: number, fields: Partial<Notification> = {}): Notification => ({
  id,
  type: "comment",
  entity_type: null,
  entity_id: null,
  project_id: "p",
  task_id: null,
  title: `Titolo ${id}`,
  body: `Testo ${id}`,
  read_at: null,
  dismissed_at: null,
  created_at: new Date(T0 + minutesFromMount * 60_000).toISOString(),
  ...fields,
});

describe("desktop notices of the updates", () => {
  it("posts what arrives after the window started, once, and on the first look a recent invitation too", () => {
    const state: NoticeState = { seen: new Set(), mountedAt: T0, firstPass: true };
    const first = takeDesktopNotices(
      [
        note("old", -10),
        note("invite", -0.5, { type: "office_invite" }),
        note("old-invite", -5, { type: "office_invite" }),
        note("event", -0.2, { entity_type: "calendar_event" }),
        note("read", 1, { read_at: new Date(T0).toISOString() }),
      ],
      state,
      T0,
    );
    expect(first.map((notice) => notice.title)).toEqual(["Tobbin · Titolo invite", "Tobbin · Titolo event"]);
    expect(first[0]).toMatchObject({ body: "Testo invite", href: "/tobbin/updates" });

    const later = takeDesktopNotices(
      [
        note("new", 2),
        note("invite", -0.5, { type: "office_invite" }),
        note("late-invite", -0.1, { type: "office_invite" }),
      ],
      state,
      T0 + 3 * 60_000,
    );
    expect(later.map((notice) => notice.title)).toEqual(["Tobbin · Titolo new"]);
  });
});
