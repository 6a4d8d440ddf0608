import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import { AppToaster } from "./AppToaster";
import { GUIDE_TOAST_PREFIX } from "../model/constants";
import { computeBubblePlacement, stackHeight } from "../model/placement";

afterEach(async () => {
  act(() => void toast.dismiss());
  await new Promise((resolve) => setTimeout(resolve, 0));
});

const viewport = { width: 1000, height: 800 };

describe("speech bubble placement next to the mascot", () => {
  it("goes above an anchor with room, clamped into the viewport, tail at the anchor", () => {
    const placement = computeBubblePlacement({
      stackHeight: stackHeight([100]),
      widestToast: 400,
      viewport,
      anchor: { left: 960, right: 1000, top: 600, bottom: 700 },
      pointX: 980,
    });
    expect(placement).toEqual({ side: "above", left: 684, top: null, bottom: 244, tail: 282 });
  });

  it("goes below an anchor near the top", () => {
    const placement = computeBubblePlacement({
      stackHeight: stackHeight([60, 40]),
      widestToast: 200,
      viewport,
      anchor: { left: 50, right: 150, top: 100, bottom: 180 },
      pointX: 100,
    });
    expect(placement).toEqual({ side: "below", left: 16, top: 192, bottom: null, tail: 84 });
  });
});

async function renderToaster(props: Parameters<typeof AppToaster>[0] = {}) {
  const view = render(<AppToaster {...props} />);
  await act(async () => undefined);
  return view;
}

describe("toasts in a browser", () => {
  it("shows only the newest of three quick toasts", async () => {
    await renderToaster();
    act(() => {
      toast("Primo");
      toast("Secondo");
      toast("Terzo");
    });
    expect(await screen.findByText("Terzo")).toBeTruthy();
    await waitFor(() => {
      expect(screen.queryByText("Primo")).toBeNull();
      expect(screen.queryByText("Secondo")).toBeNull();
    });
  });

  it("dismisses a toast whose body is clicked, but not the guide toast", async () => {
    await renderToaster();
    act(() => void toast("Guida", { id: `${GUIDE_TOAST_PREFIX}account:1:0`, duration: Infinity }));
    fireEvent.click(await screen.findByText("Guida"));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.queryByText("Guida")).toBeTruthy();

    act(() => void toast("Salvato"));
    fireEvent.click(await screen.findByText("Salvato"));
    await waitFor(() => expect(screen.queryByText("Salvato")).toBeNull());
  });
});

describe("toast forwarding between the main and persona windows", () => {
  it("shows toasts itself until the persona window is ready, then forwards them and runs their handlers on reply", async () => {
    const fake = installFakeShell("main");
    const onClick = vi.fn();
    act(() => void toast.error("Prima di pronto", { id: "early", action: { label: "Riprova", onClick } }));
    await renderToaster();
    expect(await screen.findByText("Prima di pronto")).toBeTruthy();
    expect(fake.sent).toContainEqual({
      label: "desktop-avatar",
      event: "desktop-tobbin-toast",
      payload: { kind: "hello" },
    });
    expect(fake.sent.some(({ payload }) => (payload as { kind?: string })?.kind === "show")).toBe(false);

    act(() => fake.deliver("desktop-tobbin-toast-reply", { kind: "ready" }, "desktop-avatar"));
    await waitFor(() =>
      expect(fake.sent).toContainEqual({
        label: "desktop-avatar",
        event: "desktop-tobbin-toast",
        payload: {
          kind: "show",
          toast: { id: "early", title: "Prima di pronto", description: "", type: "error", action: "Riprova" },
        },
      }),
    );
    await waitFor(() => expect(screen.queryByText("Prima di pronto")).toBeNull());

    act(() => fake.deliver("desktop-tobbin-toast-reply", { kind: "action", id: "early" }, "desktop-avatar"));
    expect(onClick).toHaveBeenCalledTimes(1);
    await waitFor(() =>
      expect(fake.sent.at(-1)).toEqual({
        label: "desktop-avatar",
        event: "desktop-tobbin-toast",
        payload: { kind: "dismiss", id: "early" },
      }),
    );

    act(() => fake.deliver("desktop-tobbin-toast-reply", { kind: "gone" }, "desktop-avatar"));
    act(() => void toast("Dopo la chiusura"));
    expect(await screen.findByText("Dopo la chiusura")).toBeTruthy();
  });

  it("shows the toasts itself while the persona window is hidden", async () => {
    installFakeShell("main");
    window.localStorage.setItem("plinthwick:desktop-tobbin-visible", "false");
    await renderToaster();
    act(() => void toast("Nella finestra"));
    expect(await screen.findByText("Nella finestra")).toBeTruthy();
  });

  it("shows forwarded toasts in the persona window and reports the user's dismissal", async () => {
    const fake = installFakeShell("desktop-avatar");
    const view = await renderToaster({ desktopTobbin: true });
    expect(fake.sent).toContainEqual({
      label: "main",
      event: "desktop-tobbin-toast-reply",
      payload: { kind: "ready" },
    });

    act(() =>
      fake.deliver(
        "desktop-tobbin-toast",
        { kind: "show", toast: { id: "t1", title: "Dal main", description: "", type: "success" } },
        "main",
      ),
    );
    fireEvent.click(await screen.findByText("Dal main"));
    await waitFor(() =>
      expect(fake.sent.at(-1)).toEqual({
        label: "main",
        event: "desktop-tobbin-toast-reply",
        payload: { kind: "dismiss", id: "t1" },
      }),
    );

    const sentBefore = fake.sent.length;
    act(() => fake.deliver("desktop-tobbin-toast", { kind: "hello" }, "main"));
    expect(fake.sent.slice(sentBefore)).toEqual([
      { label: "main", event: "desktop-tobbin-toast-reply", payload: { kind: "ready" } },
    ]);
    view.unmount();
    expect(fake.sent.at(-1)).toEqual({ label: "main", event: "desktop-tobbin-toast-reply", payload: { kind: "gone" } });
  });
});
