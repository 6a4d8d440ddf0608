// What this computer keeps for each project: its local folder, its isolation,
// its git identity, its run favourites and whether its runner is shared.
export * from "./settings";
