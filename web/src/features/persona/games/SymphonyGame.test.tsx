import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { readPersistedSetting, writePersistedSetting } from "@/platform/store/persistedSetting";
import { symphonyRecord } from "../settings";
import { SymphonyGame } from "./SymphonyGame";

vi.mock("../mascot/DesktopMascot", () => ({ DesktopMascot: () => null }));
const sounds = vi.hoisted(() => [] as string[]);
vi.mock("../mascot/sounds", () => ({ playUiSound: (name: string) => sounds.push(name) }));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "performance", "Date"] });
  vi.spyOn(Math, "random").mockReturnValue(0);
  writePersistedSetting(symphonyRecord, 0);
  sounds.length = 0;
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const wait = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

it("plays a sequence, takes the answer from the keys, keeps the record and leaves on Escape", () => {
  const exit = vi.fn();
  render(<SymphonyGame onExit={exit} />);
  expect(screen.getByText("Quattro note. Un piccolo concerto.")).toBeTruthy();
  expect(screen.getByRole("button", { name: "Nota Do, tasto 1" })).toHaveProperty("disabled", true);

  wait(1500);
  expect(screen.getByText("IL TURNO DI TOBBIN")).toBeTruthy();
  expect(sounds).toEqual(["symphonyDo"]);
  wait(800);
  expect(screen.getByText("IL TUO TURNO")).toBeTruthy();
  expect(screen.getByText(/^0 \/ 1 · \d+s$/)).toBeTruthy();

  fireEvent.keyDown(window, { key: "1" });
  expect(screen.getByText("Perfetto! Aggiungiamo una nota.")).toBeTruthy();
  expect(readPersistedSetting(symphonyRecord)).toBe(1);
  expect(screen.getByText("Record: 1 nota")).toBeTruthy();

  // a held key repeats nothing, a wrong note ends the concert
  wait(1200 + 2 * 720 + 100);
  fireEvent.keyDown(window, { key: "1" });
  fireEvent.keyDown(window, { key: "1", repeat: true });
  expect(screen.getByText(/^1 \/ 2 · \d+s$/)).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Nota Sol, tasto 4" }));
  expect(screen.getByText("Ops, una nota fuori posto.")).toBeTruthy();
  wait(3300);
  expect(screen.getByText("NUOVO RECORD · APPLAUSI!")).toBeTruthy();
  expect(sounds.at(-1)).toBe("gameEnd");
  expect(screen.getByText("1 nota ricordata.")).toBeTruthy();

  fireEvent.click(screen.getByRole("button", { name: "Facciamo il bis ♫" }));
  expect(screen.getByText("Quattro note. Un piccolo concerto.")).toBeTruthy();
  fireEvent.keyDown(window, { key: "Escape" });
  expect(exit).toHaveBeenCalledTimes(1);
});
