import { describe, expect, it } from "vitest";
import { avatarAboveChat, tobbinWindowPlacement } from "./placement";

const area = { x: 0, y: 0, width: 1600, height: 1000 };

describe("the persona window's placement", () => {
  it.each([
    {
      what: "opening the chat near the bottom-right corner grows it up and left, 16 px inside",
      position: { x: 1456, y: 836 },
      current: { width: 128, height: 148 },
      target: { width: 420, height: 720 },
      expected: { position: { x: 1164, y: 264 }, size: { width: 420, height: 720 }, shift: { x: 292, y: 572 } },
    },
    {
      what: "a chat larger than the work area is cut to it less 32 px",
      position: { x: 700, y: 500 },
      current: { width: 128, height: 148 },
      target: { width: 2000, height: 1200 },
      expected: { position: { x: 16, y: 16 }, size: { width: 1568, height: 968 }, shift: { x: 684, y: 484 } },
    },
    {
      what: "in the middle the bottom centre stays put",
      position: { x: 700, y: 500 },
      current: { width: 128, height: 148 },
      target: { width: 328, height: 348 },
      expected: { position: { x: 600, y: 300 }, size: { width: 328, height: 348 }, shift: { x: 100, y: 200 } },
    },
    {
      what: "a work area smaller than the window puts it at the area's corner",
      position: { x: 50, y: 50 },
      current: { width: 128, height: 148 },
      target: { width: 420, height: 720 },
      area: { x: 10, y: 20, width: 20, height: 20 },
      expected: { position: { x: 10, y: 20 }, size: { width: 1, height: 1 }, shift: { x: 40, y: 30 } },
    },
  ])("$what", ({ position, current, target, expected, ...rest }) => {
    expect(tobbinWindowPlacement(position, current, target, rest.area ?? area)).toEqual(expected);
  });

  it.each([
    { what: "centred above the chat's top", chat: { x: 800, y: 400 }, expected: { x: 946, y: 372 } },
    { what: "clamped when the chat was at the top", chat: { x: 1164, y: 16 }, expected: { x: 1310, y: 16 } },
  ])("closing the chat: $what", ({ chat, expected }) => {
    expect(avatarAboveChat(chat, { width: 420, height: 720 }, area)).toEqual(expected);
  });
});
