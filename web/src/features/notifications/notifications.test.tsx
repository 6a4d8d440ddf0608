import { act, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import { AppToaster, toast } from "@/features/toasts";
import {
  notificationHref,
  notifyDesktop,
  openNotificationPath,
  toastNotification,
  useDesktopNotificationNavigation,
  type NotificationLinkFields,
} from ".";

afterEach(async () => {
  act(() => void toast.dismiss());
  await new Promise((resolve) => setTimeout(resolve, 0));
  vi.restoreAllMocks();
});

describe("notificationHref", () => {
  const cases: Array<[string, NotificationLinkFields, string | null]> = [
    [
      "a creative session",
      { type: "x", entity_type: "creative_session", entity_id: "s 1", project_id: "p" },
      "/dashboard?creativeSession=s%201",
    ],
    ["a persona message", { type: "chat", entity_type: "office_brain_message", entity_id: "m", project_id: "p" }, null],
    ["a calendar event", { type: "x", entity_type: "calendar_event", entity_id: "e&1" }, "/dashboard?eventRoom=e%261"],
    ["a calendar event without its id", { type: "x", entity_type: "calendar_event" }, null],
    ["no project", { type: "comment", task_id: "t", comment_id: "c" }, null],
    [
      "a chat message",
      { type: "chat", entity_id: "e", project_message_id: "m/1", project_id: "p" },
      "/projects/p/gantt?chat=1&message=m%2F1",
    ],
    [
      "a chat without its message id",
      { type: "chat", entity_id: "e", project_id: "p" },
      "/projects/p/gantt?chat=1&message=e",
    ],
    [
      "a mention in the chat",
      { type: "mention", entity_type: "project_message", project_message_id: "m", task_id: "t", project_id: "p" },
      "/projects/p/gantt?chat=1&message=m",
    ],
    [
      "a mention on a task comment",
      { type: "mention", task_id: "t", comment_id: "c?", project_id: "p" },
      "/projects/p?task=t&comment=c%3F",
    ],
    [
      "a comment on a task",
      { type: "comment", task_id: "t", comment_id: "c", project_id: "p" },
      "/projects/p?task=t&comment=c",
    ],
    [
      "a task due soon",
      { type: "due_soon", task_id: "t&x=1", comment_id: "c", project_id: "p" },
      "/projects/p?task=t%26x%3D1",
    ],
    ["a project", { type: "office_invite", project_id: "p" }, "/projects/p"],
  ];
  it.each(cases)("%s", (_, notification, href) => {
    expect(notificationHref(notification)).toBe(href);
  });
});

describe("notifyDesktop", () => {
  it("does nothing outside the desktop application", async () => {
    await expect(notifyDesktop({ title: "T", body: "B", href: "/projects/p" })).resolves.toBeUndefined();
  });

  it("sends only an in-app path as the href, and rejects with the command's text", async () => {
    const shell = installFakeShell();
    shell.handle("desktop_notify", () => null);
    for (const href of ["/dashboard?eventRoom=e1", "javascript:alert(1)", "//evil.example", "/a\\b", undefined]) {
      await notifyDesktop({ title: "T", body: "B", href });
    }
    expect(shell.calls.map((call) => call.args.href)).toEqual(["/dashboard?eventRoom=e1", null, null, null, null]);
    expect(shell.calls[0]).toEqual({
      command: "desktop_notify",
      args: { title: "T", body: "B", href: "/dashboard?eventRoom=e1" },
    });

    shell.handle("desktop_notify", () => {
      throw "Notifica non inviata: nessun servizio";
    });
    await expect(notifyDesktop({ title: "T", body: "B" })).rejects.toThrow("Notifica non inviata: nessun servizio");
  });
});

describe("toastNotification", () => {
  // The main window shows its toasts itself while the persona is hidden.
  const hidePersona = () => window.localStorage.setItem("plinthwick:desktop-tobbin-visible", "false");

  it("shows a toast whose action opens the path in the main window, and posts the notification", async () => {
    const shell = installFakeShell();
    shell.handle("desktop_notify", () => null);
    hidePersona();
    render(<AppToaster />);
    act(() => toastNotification({ title: "Sessione", body: "Finita", href: "/dashboard?creativeSession=s1" }));
    expect(await screen.findByText("Sessione")).toBeTruthy();
    expect(screen.getByText("Finita")).toBeTruthy();
    act(() => screen.getByRole("button", { name: "Apri" }).click());
    await waitFor(() =>
      expect(shell.sent.filter(({ event }) => event === "desktop-notification-open")).toEqual([
        { label: "main", event: "desktop-notification-open", payload: "/dashboard?creativeSession=s1" },
      ]),
    );
    expect(shell.calls.map((call) => call.command)).toEqual(["desktop_notify"]);
  });

  it("offers no action for an unsafe path and logs a refused notification", async () => {
    const shell = installFakeShell();
    shell.handle("desktop_notify", () => {
      throw "Notifica non inviata: nessun servizio";
    });
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    hidePersona();
    render(<AppToaster />);
    act(() => toastNotification({ title: "Avviso", body: "Testo", href: "https://evil.example" }));
    expect(await screen.findByText("Avviso")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Apri" })).toBeNull();
    await waitFor(() => expect(logged).toHaveBeenCalledWith("Tobbin desktop notification:", expect.any(Error)));
  });
});

describe("the main window's navigation on a notification's click", () => {
  const deps = (narrow = false) => {
    const steps: string[] = [];
    return {
      steps,
      deps: {
        navigate: (path: string) => steps.push(`navigate ${path}`),
        restoreMainWindow: async () => void steps.push("restore"),
        isNarrow: () => narrow,
        openUpdates: () => void steps.push("open updates"),
      },
    };
  };

  it.each([
    ["/dashboard?eventRoom=e1", false, ["navigate /dashboard?eventRoom=e1"]],
    ["/dashboard?creativeSession=s1", true, ["restore", "navigate /dashboard?creativeSession=s1"]],
    ["/tobbin/updates", false, ["open updates"]],
    ["/projects/p?task=t", false, []],
    [42, true, []],
  ])("%s", async (payload, narrow, expected) => {
    const { steps, deps: given } = deps(narrow);
    await openNotificationPath(payload, given);
    expect(steps).toEqual(expected);
  });

  function Listener() {
    useDesktopNotificationNavigation(() => undefined);
    const { pathname, search } = useLocation();
    return <output data-testid="path">{pathname + search}</output>;
  }

  it("listens in the main window and navigates there", async () => {
    const shell = installFakeShell("main");
    render(
      <MemoryRouter initialEntries={["/users"]}>
        <Listener />
      </MemoryRouter>,
    );
    await waitFor(() => expect(shell.listenerCount("desktop-notification-open")).toBe(1));
    act(() => shell.deliver("desktop-notification-open", "/dashboard?eventRoom=e1", "native"));
    await waitFor(() => expect(screen.getByTestId("path").textContent).toBe("/dashboard?eventRoom=e1"));
  });

  it("leaves other windows alone", async () => {
    const shell = installFakeShell("board-1");
    render(
      <MemoryRouter>
        <Listener />
      </MemoryRouter>,
    );
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(shell.listenerCount("desktop-notification-open")).toBe(0);
  });
});
