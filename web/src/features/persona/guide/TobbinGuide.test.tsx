import { act, render, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import { TOBBIN_GUIDE_EVENT } from "./guides";
import { raiseTobbinGuide } from "./raiseGuide";
import { TobbinGuide } from "./TobbinGuide";

type ToastOptions = {
  id: string;
  description: string;
  action?: { label: string; onClick(): void };
  cancel: { label: string; onClick(): void };
  onDismiss(): void;
};

const toasts = vi.hoisted(() => {
  const show = vi.fn<(title: string, options: ToastOptions) => void>();
  return Object.assign(show, { dismiss: vi.fn(), error: vi.fn() });
});
vi.mock("@/features/toasts", () => ({ toast: toasts }));
vi.mock("@/features/auth", () => ({ useAuth: () => ({ currentAccount: { id: "acc" } }) }));

const lastToast = () => toasts.mock.calls.at(-1)![1];
let location = "";
function Where() {
  const here = useLocation();
  location = here.pathname + here.search;
  return null;
}

beforeEach(() => {
  // jsdom draws nothing: an element is "rendered" unless it or a parent is hidden.
  vi.spyOn(Element.prototype, "getClientRects").mockImplementation(function (this: Element) {
    return (this.closest("[hidden]") ? [] : [new DOMRect(0, 0, 10, 10)]) as unknown as DOMRectList;
  });
});
afterEach(() => {
  vi.restoreAllMocks();
  toasts.mockClear();
  toasts.dismiss.mockClear();
  document.body.querySelectorAll("[data-extra]").forEach((node) => node.remove());
  delete window.__PLINTHWICK_SHELL__;
});

function mount() {
  return render(
    <MemoryRouter initialEntries={["/dashboard"]}>
      <Routes>
        <Route path="*" element={<Where />} />
      </Routes>
      <TobbinGuide />
    </MemoryRouter>,
  );
}

function addControl(target: string, attributes: Record<string, string> = {}) {
  const holder = document.createElement("div");
  holder.dataset.extra = "";
  for (const [name, value] of Object.entries(attributes)) holder.setAttribute(name, value);
  const control = document.createElement("button");
  control.dataset.tobbinGuide = target;
  holder.append(control);
  act(() => void document.body.append(holder));
  return { holder, control };
}

it("waits for a step's control, marks the first one shown, then walks the steps to the end", async () => {
  mount();
  const hidden = addControl("new-project", { "aria-hidden": "true" });
  act(() => void raiseTobbinGuide({ kind: "project", accountId: "acc" }));

  expect(lastToast()).toMatchObject({
    id: "tobbin-guide:acc:1:0",
    description: "Premi il pulsante + per creare un nuovo progetto.\n\nAspetto che il comando compaia sullo schermo…",
  });
  expect(lastToast().action).toBeUndefined();
  expect(hidden.control.hasAttribute("data-tobbin-guided")).toBe(false);

  const shown = addControl("new-project");
  await waitFor(() => expect(lastToast().action?.label).toBe("Avanti"));
  expect(lastToast().description).toBe("Premi il pulsante + per creare un nuovo progetto.");
  expect(shown.control.getAttribute("data-tobbin-guided")).toBe("true");

  act(() => lastToast().action!.onClick());
  expect(lastToast().id).toBe("tobbin-guide:acc:1:1");
  // the first step's bubble going away does not end the guide
  act(() => toasts.mock.calls.find(([, options]) => options.id === "tobbin-guide:acc:1:0")![1].onDismiss());
  expect(shown.control.hasAttribute("data-tobbin-guided")).toBe(false);

  for (const [index, target] of ["blank-project", "project-form", "save-project"].entries()) {
    addControl(target);
    await waitFor(() => {
      expect(lastToast().id).toBe(`tobbin-guide:acc:1:${index + 1}`);
      expect(lastToast().description).not.toContain("Aspetto");
    });
    if (target !== "save-project") act(() => lastToast().action!.onClick());
  }
  expect(lastToast().action!.label).toBe("Fatto");
  const count = toasts.mock.calls.length;
  act(() => lastToast().action!.onClick());
  expect(toasts.dismiss).toHaveBeenCalledWith("tobbin-guide:acc:1:3");
  addControl("new-project");
  await new Promise((resolve) => requestAnimationFrame(resolve));
  expect(toasts.mock.calls.length).toBe(count);
});

it("a task guide opens its project and an assign guide its task; a control hidden again is waited for again", async () => {
  mount();
  act(() => void raiseTobbinGuide({ kind: "task", accountId: "acc", projectId: "p1" }));
  expect(location).toBe("/projects/p1");
  act(() => void raiseTobbinGuide({ kind: "assign", accountId: "acc", projectId: "p1", taskId: "t1" }));
  expect(location).toBe("/projects/p1?task=t1");
  expect(lastToast().id).toBe("tobbin-guide:acc:2:0");
  expect(toasts.dismiss).toHaveBeenCalledWith("tobbin-guide:acc:1:0");

  const picker = addControl("task-assignees");
  await waitFor(() => expect(picker.control.getAttribute("data-tobbin-guided")).toBe("true"));
  act(() => picker.holder.setAttribute("hidden", ""));
  await waitFor(() => expect(picker.control.hasAttribute("data-tobbin-guided")).toBe(false));
});

it.each([
  ["Escape", () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }))],
  ["its stop button", () => lastToast().cancel.onClick()],
  ["dismissing its bubble", () => lastToast().onDismiss()],
])("%s ends the guide", (_, end) => {
  mount();
  const { control } = addControl("new-project");
  act(() => void raiseTobbinGuide({ kind: "project", accountId: "acc" }));
  expect(control.getAttribute("data-tobbin-guided")).toBe("true");
  act(end);
  expect(control.hasAttribute("data-tobbin-guided")).toBe(false);
  const count = toasts.mock.calls.length;
  act(() => void document.body.append(document.createElement("p")));
  expect(toasts.mock.calls.length).toBe(count);
});

it("ignores a request of another account", () => {
  mount();
  act(() =>
    window.dispatchEvent(new CustomEvent(TOBBIN_GUIDE_EVENT, { detail: { kind: "project", accountId: "other" } })),
  );
  expect(toasts).not.toHaveBeenCalled();
});

it("the persona window hands the request to the main window", async () => {
  const fake = installFakeShell("desktop-avatar");
  await raiseTobbinGuide({ kind: "project", accountId: "acc" });
  expect(fake.sent).toEqual([
    { label: "main", event: TOBBIN_GUIDE_EVENT, payload: { kind: "project", accountId: "acc" } },
  ]);
});
