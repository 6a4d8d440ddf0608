import { expect, it } from "vitest";
import { queueRequestProblem } from "./queueRequest";

const ready = { signedIn: true, projectName: "Officina", localPath: "/home/ada/officina", queueRunning: false };

it.each([
  ["a project ready to run", {}, null],
  ["no one signed in", { signedIn: false }, { key: "errors.accountUnavailable" }],
  [
    "no folder on this computer",
    { localPath: null },
    { key: "workspace.needLocalFolder", values: { name: "Officina" } },
  ],
  ["a blank folder", { localPath: "  " }, { key: "workspace.needLocalFolder", values: { name: "Officina" } }],
  [
    "a queue already running",
    { queueRunning: true },
    { key: "workspace.queueAlreadyRunning", values: { name: "Officina" } },
  ],
])("a run request for %s", (_, patch, problem) => {
  expect(queueRequestProblem({ ...ready, ...patch })).toEqual(problem);
});
