import { describe, expect, it } from "vitest";
import {
  groupUpdates,
  unreadCountText,
  unreadUpdateCount,
  updateRoute,
  type Alert,
  type Notification,
} from "./updates";

const notification = (id: string, overrides: Partial<Notification> = {}): Notification => ({
  id,
  type: "comment",
  entity_type: null,
  entity_id: null,
  project_id: "p1",
  task_id: null,
  title: `Titolo ${id}`,
  body: `Testo ${id}`,
  read_at: null,
  dismissed_at: null,
  created_at: `2026-12-0${id.length}T10:00:00Z`,
  ...overrides,
});
const alert = (key: string, overrides: Partial<Alert> = {}): Alert => ({
  key,
  taskId: null,
  projectId: "p1",
  title: `Allarme ${key}`,
  body: "",
  readAt: null,
  createdAt: "2026-12-05T10:00:00Z",
  ...overrides,
});

describe("grouping updates", () => {
  it("joins a task's deadline notifications and alerts, keeps others apart, drops dismissed ones", () => {
    const groups = groupUpdates(
      [
        notification("a", { type: "due_soon", task_id: "t1", created_at: "2026-12-01T10:00:00Z", read_at: "x" }),
        notification("b", { type: "overdue", task_id: "t1", created_at: "2026-12-02T10:00:00Z" }),
        notification("c", { type: "mention", created_at: "2026-12-03T10:00:00Z" }),
        notification("d", { dismissed_at: "2026-12-04T00:00:00Z" }),
      ],
      [
        alert("deadline:t1", { taskId: "t1", createdAt: "2026-12-04T09:00:00Z", readAt: "x" }),
        alert("blocked:t1", { taskId: "t1", title: "Bloccato" }),
        alert("waiting:x", { createdAt: "2026-12-00T00:00:00Z" }),
      ],
    );
    expect(groups.map((group) => group.id)).toEqual(["attention:t1", "notification:c", "alert:waiting:x"]);
    const [task, mention, waiting] = groups;
    expect(task).toMatchObject({
      title: "Bloccato",
      createdAt: "2026-12-05T10:00:00Z",
      unread: true,
      needsAction: true,
      urgent: true,
    });
    expect(task.notifications.map((item) => item.id)).toEqual(["b", "a"]);
    expect(mention).toMatchObject({ urgent: true, needsAction: false, unread: true });
    expect(waiting).toMatchObject({ urgent: true, needsAction: true });
  });

  it("an urgent alert's title wins over an earlier plain one, not the other way round", () => {
    const [group] = groupUpdates(
      [],
      [alert("error:t2", { taskId: "t2", title: "Errore" }), alert("deadline:t2", { taskId: "t2", title: "Scade" })],
    );
    expect(group.title).toBe("Errore");
  });

  it("counts a group once however many of its notifications are unread", () => {
    const groups = groupUpdates(
      [
        notification("a", { type: "due_soon", task_id: "t1" }),
        notification("bb", { type: "overdue", task_id: "t1" }),
        notification("ccc", { read_at: "x" }),
      ],
      [alert("waiting:y")],
    );
    // the server counts the two unread notifications; with the alert-only group: 2 updates
    expect(unreadUpdateCount(2, groups)).toBe(2);
    // more unread on the server than are loaded: those count one each
    expect(unreadUpdateCount(30, groups)).toBe(30);
    expect(unreadUpdateCount(0, [])).toBe(0);
  });

  it.each([
    [1, "Hai un aggiornamento da leggere."],
    [3, "Hai 3 aggiornamenti da leggere."],
  ])("count text for %i", (count, text) => {
    expect(unreadCountText(count)).toBe(text);
  });
});

describe("where an update opens", () => {
  const routeOf = (notifications: Notification[], alerts: Alert[] = []) =>
    updateRoute(groupUpdates(notifications, alerts)[0]);
  it.each([
    [
      "a comment on a task, at the comment",
      [notification("a", { task_id: "t1", comment_id: "c1" })],
      [],
      "/projects/p1?task=t1&comment=c1",
    ],
    ["a deadline, at its task", [notification("a", { type: "overdue", task_id: "t1" })], [], "/projects/p1?task=t1"],
    ["a notice of the project only, at the project", [notification("a")], [], "/projects/p1"],
    ["an alert on a task, at its task", [], [alert("blocked:t9", { taskId: "t9" })], "/projects/p1?task=t9"],
    [
      "a persona answer, nowhere",
      [notification("a", { entity_type: "office_brain_message", project_id: null })],
      [],
      null,
    ],
  ])("%s", (_case, notifications, alerts, route) => {
    expect(routeOf(notifications, alerts)).toBe(route);
  });
});
