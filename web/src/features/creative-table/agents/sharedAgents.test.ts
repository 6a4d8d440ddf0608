import { describe, expect, it } from "vitest";
import type { TableSeat } from "../model/sessionSnapshot";
import {
  MAX_SHARED_AGENTS,
  offeredAgents,
  ownSeatIds,
  saveLabelKey,
  toggledSelection,
  type ShareableAgent,
} from "./sharedAgents";

const agent = (id: string, configured = true): ShareableAgent => ({
  id,
  name: id,
  avatar: "spark",
  description: "",
  provider: configured ? "scripted" : "",
  model: configured ? "scripted" : "",
  skills: [],
});
const seat = (agent_id: string, runner_user_id: string, is_tobbin = false): TableSeat => ({
  agent_id,
  runner_user_id,
  name: agent_id,
  avatar: "spark",
  is_tobbin,
});

describe("sharing one's agents at the table", () => {
  it("offers the user's agents but those another participant runs, and starts from the user's own seats", () => {
    const seats = [seat("musa", "ann"), seat("orfeo", "bob"), seat("tobbin", "ann", true)];
    expect(offeredAgents([agent("musa"), agent("orfeo"), agent("clio")], seats, "ann").map((a) => a.id)).toEqual([
      "musa",
      "clio",
    ]);
    expect(ownSeatIds(seats, "ann")).toEqual(["musa"]);
  });

  it.each<[string, string[], ShareableAgent, string[]]>([
    ["adds a configured agent", [], agent("musa"), ["musa"]],
    ["removes a chosen one", ["musa", "clio"], agent("musa"), ["clio"]],
    ["removes a chosen one even when it lost its model", ["musa"], agent("musa", false), []],
    ["never adds one without a provider and model", [], agent("musa", false), []],
    [
      "never adds a thirteenth",
      Array.from({ length: MAX_SHARED_AGENTS }, (_, index) => `a${index}`),
      agent("musa"),
      Array.from({ length: MAX_SHARED_AGENTS }, (_, index) => `a${index}`),
    ],
  ])("%s", (_, selected, pressed, expected) => {
    expect(toggledSelection(selected, pressed)).toEqual(expected);
  });

  it.each([
    [["musa"], true, "creativeTable.agents.share"],
    [[], true, "creativeTable.agents.continueWithTobbin"],
    [[], false, "creativeTable.agents.continueWithout"],
  ])("labels the save of %j with the persona %s as %s", (selected, tobbin, key) => {
    expect(saveLabelKey(selected, tobbin)).toBe(key);
  });
});
