import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { readPersistedSetting, writePersistedSetting } from "@/platform/store/persistedSetting";
import { starRecord } from "../settings";
import { StarsGame } from "./StarsGame";

vi.mock("../mascot/DesktopMascot", () => ({ DesktopMascot: () => null }));
const sounds = vi.hoisted(() => [] as string[]);
vi.mock("../mascot/sounds", () => ({ playUiSound: (name: string) => sounds.push(name) }));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "performance", "Date"] });
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
  writePersistedSetting(starRecord, 0);
  sounds.length = 0;
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const wait = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

it("runs thirty seconds after its intro, shows what was caught, and goes back to the desktop by itself", () => {
  const exit = vi.fn();
  render(<StarsGame onExit={exit} />);
  expect(screen.getByText("Prendiamo le stelle?")).toBeTruthy();
  wait(1700);
  expect(screen.queryByText("Prendiamo le stelle?")).toBeNull();
  expect(screen.getByText("30s")).toBeTruthy();
  wait(25_500);
  expect(screen.getByText("5s").getAttribute("data-urgent")).toBe("true");
  wait(5000);
  expect(screen.getByRole("status").textContent).toContain("BELLA PRESA!");
  expect(screen.getByText("Il tuo record: 0 ★")).toBeTruthy();
  expect(sounds).toEqual(["gameEnd"]);
  expect(readPersistedSetting(starRecord)).toBe(0);
  expect(exit).not.toHaveBeenCalled();
  wait(5100);
  expect(exit).toHaveBeenCalledTimes(1);
});
