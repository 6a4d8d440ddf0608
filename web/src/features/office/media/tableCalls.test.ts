import { renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { RoomParticipant } from "../runtime/officeTypes";
import { useJoinNotifications, useTableCallInvitation } from "./tableCalls";

const toasts = vi.hoisted(() => ({ info: vi.fn(), dismiss: vi.fn(), plain: vi.fn() }));
vi.mock("@/features/toasts", () => ({
  toast: Object.assign(toasts.plain, { info: toasts.info, dismiss: toasts.dismiss }),
}));
vi.mock("@/features/notifications", () => ({ notifyDesktop: vi.fn(async () => undefined) }));

const person = (user_id: string, change: Partial<RoomParticipant> = {}): RoomParticipant => ({
  user_id,
  name: user_id.toUpperCase(),
  session_id: `s-${user_id}`,
  zone_id: "t",
  seat_id: `${user_id}-seat`,
  in_call: true,
  call_zone: "t",
  media_id: `m-${user_id}`,
  ...change,
});
const me = person("me", { in_call: false, call_zone: null, media_id: null });

describe("table call invitation", () => {
  beforeEach(() => vi.clearAllMocks());
  const render = (participants: RoomParticipant[], blocked = false) => ({
    sessionId: "s-me",
    userId: "me",
    zoneId: "t",
    participants,
    blocked,
    join: vi.fn(),
  });

  it("invites once per set of callers, again when their calls change, and goes when the call is joined", () => {
    const hook = renderHook((props) => useTableCallInvitation(props), {
      initialProps: render([me, person("ann"), person("bo")]),
    });
    expect(toasts.info).toHaveBeenCalledOnce();
    expect(toasts.info.mock.calls[0][1]).toMatchObject({
      id: "office-table-call:s-me:t",
      description: "ANN, BO ti invita a unirti alla chiamata al tavolo.",
    });
    hook.rerender(render([me, person("ann"), person("bo")]));
    expect(toasts.info).toHaveBeenCalledOnce();
    hook.rerender(render([me, person("ann"), person("bo", { media_id: "m-again" })]));
    expect(toasts.info).toHaveBeenCalledTimes(2);
    expect(toasts.dismiss).not.toHaveBeenCalled();
    hook.rerender(render([me, person("ann"), person("bo")], true));
    expect(toasts.dismiss).toHaveBeenCalledWith("office-table-call:s-me:t");
  });

  it.each([
    ["callers at another table", [me, person("ann", { zone_id: "other", call_zone: "other" })]],
    ["a seat-mate in another zone's call", [me, person("ann", { call_zone: "other" })]],
    ["the user not seated at the table", [{ ...me, zone_id: null }, person("ann")]],
  ])("does not invite for %s", (_case, participants) => {
    renderHook(() => useTableCallInvitation(render(participants)));
    expect(toasts.info).not.toHaveBeenCalled();
  });
});

describe("join notices", () => {
  beforeEach(() => vi.clearAllMocks());
  it("says nothing for the first snapshot, then names who joins the room's call or the user's table", () => {
    const props = (participants: RoomParticipant[]) => ({ sessionId: "s-me", userId: "me", zoneId: "t", participants });
    const hook = renderHook((value) => useJoinNotifications(value), {
      initialProps: props([me, person("ann")]),
    });
    expect(toasts.plain).not.toHaveBeenCalled();
    hook.rerender(
      props([
        me,
        person("ann"),
        person("bo"),
        person("cy", { call_zone: null }),
        person("di", { zone_id: "x", call_zone: "x" }),
      ]),
    );
    expect(toasts.plain.mock.calls.map(([, options]) => options.description)).toEqual([
      "BO è entrato in call al tuo tavolo.",
      "CY è entrato in call nella stanza.",
    ]);
  });
});
