import { describe, expect, it } from "vitest";
import { decideUpdateToasts, type ToastContext, type ToastPass } from "./updateToasts";
import { groupUpdates, type Alert, type Notification } from "./updates";

const MOUNTED = Date.parse("2026-12-10T10:00:00Z");
const notification = (id: string, created: string, extra: Partial<Notification> = {}): Notification => ({
  id,
  type: "comment",
  entity_type: null,
  entity_id: null,
  project_id: "p1",
  task_id: "t1",
  title: `Titolo ${id}`,
  body: "",
  read_at: null,
  dismissed_at: null,
  created_at: created,
  ...extra,
});
const alert = (key: string, created: string): Alert => ({
  key,
  taskId: "t9",
  projectId: "p1",
  title: "Bloccato",
  body: "",
  readAt: null,
  createdAt: created,
});
const context = (extra: Partial<ToastContext> = {}): ToastContext => ({
  now: MOUNTED + 5_000,
  attentive: true,
  panelOpen: false,
  location: { pathname: "/dashboard", search: "" },
  ...extra,
});
const freshPass = (): ToastPass => ({ seen: new Set(), mountedAt: MOUNTED, firstPass: true });

describe("the persona's update bubbles", () => {
  it("on the first pass offers the summary of what was there, with no urgent bubble for old alerts", () => {
    const pass = freshPass();
    const before = groupUpdates(
      [notification("a", "2026-12-10T09:00:00Z")],
      [alert("blocked:t9", "2026-12-10T09:00:00Z")],
    );
    expect(decideUpdateToasts(before, pass, context())).toEqual({ urgent: null, summary: true });
    // nothing new afterwards: nothing to say
    expect(decideUpdateToasts(before, pass, context())).toEqual({ urgent: null, summary: false });
  });

  it("shows a new urgent alert at once and a new plain notification as the later summary", () => {
    const pass = freshPass();
    decideUpdateToasts([], pass, context());
    const blocked = groupUpdates([], [alert("blocked:t9", "2026-12-10T10:00:03Z")]);
    expect(decideUpdateToasts(blocked, pass, context()).urgent?.title).toBe("Bloccato");
    const plain = groupUpdates([notification("b", "2026-12-10T10:00:04Z")], blocked[0].alerts);
    expect(decideUpdateToasts(plain, pass, context())).toEqual({ urgent: null, summary: true });
  });

  it.each([
    ["the panel is open", context({ panelOpen: true }), { urgent: null, summary: false }],
    [
      "the window already shows the update's task",
      context({ location: { pathname: "/projects/p1", search: "?task=t1&x=1" } }),
      { urgent: null, summary: false },
    ],
    [
      "the user is away: kept for later, nothing shown",
      context({ attentive: false }),
      { urgent: null, summary: false },
    ],
  ])("says nothing when %s", (_case, when, decision) => {
    const pass = freshPass();
    decideUpdateToasts([], pass, context());
    const mention = groupUpdates([notification("c", "2026-12-10T10:00:04Z", { type: "mention" })], []);
    expect(decideUpdateToasts(mention, pass, when)).toEqual(decision);
  });

  it("raises an office invitation of the last minute on the first pass", () => {
    const invite = groupUpdates(
      [notification("d", "2026-12-10T09:59:30Z", { type: "office_invite", task_id: null })],
      [],
    );
    expect(decideUpdateToasts(invite, freshPass(), context()).urgent?.id).toBe("notification:d");
  });
});
