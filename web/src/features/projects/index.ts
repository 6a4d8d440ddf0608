// Projects and what this computer keeps for each.
export * from "./settings";
