// Git of the project folders: the requests to the agent host and what the
// web UI decides around them.
export * from "./api";
