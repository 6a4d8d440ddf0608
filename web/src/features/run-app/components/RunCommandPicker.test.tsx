import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { RUN_FAVORITES_SETTING } from "../model/favorites";
import { RunCommandPicker } from "./RunCommandPicker";

const COMMANDS = [{ display: "npm run dev" }, { display: "npm run start" }, { display: "make run" }];
const KEY = "plinthwick-project-run-favorites:u1";

const listed = () =>
  screen.queryAllByRole("listitem").map((item) => within(item).getAllByRole("button")[0].textContent);

describe("the run command picker", () => {
  it("lists the folder's favourites first, the rest under another section, and all again without favourites", () => {
    window.localStorage.setItem(KEY, JSON.stringify({ "/p": ["make run"], "/q": "npm run dev" }));
    const onChoose = vi.fn();
    render(<RunCommandPicker cwd="/p" commands={COMMANDS} userId="u1" onChoose={onChoose} />);
    expect(listed()).toEqual(["make run"]);
    fireEvent.click(screen.getByRole("button", { name: "Altri script (2)" }));
    expect(listed()).toEqual(["make run", "npm run devConsigliato", "npm run start"]);

    fireEvent.click(screen.getByRole("button", { name: "Rimuovi make run dai preferiti" }));
    expect(listed()).toEqual(["npm run devConsigliato", "npm run start", "make run"]);
    expect(screen.queryByRole("button", { name: /Altri script/ })).toBeNull();
    expect(JSON.parse(window.localStorage.getItem(KEY)!)).toEqual({});

    fireEvent.click(screen.getByRole("button", { name: "npm run start" }));
    expect(onChoose).toHaveBeenCalledWith("npm run start");
  });

  it("reads an entry that is not a list of texts as no favourites", () => {
    expect(RUN_FAVORITES_SETTING.parse(JSON.stringify({ "/p": ["a"], "/q": [1], "/r": "b" }))).toEqual({ "/p": ["a"] });
    expect(RUN_FAVORITES_SETTING.parse("{broken")).toEqual({});
  });
});
