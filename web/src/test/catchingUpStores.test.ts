import { vi } from "vitest";
import { describeCatchingUp } from "./catchUpBackend";

vi.mock("@/platform/backend", async (original) =>
  (await import("@/test/catchUpBackend")).mockedBackend(await original<{ backendClient: object }>()),
);

const { backendQueueRunWatch } = await import("@/features/task-runs");

describeCatchingUp([
  {
    name: "queue run",
    rows: { desktop_queue_runs: [{ status: "done", message: "fatto" }] },
    follow: (seen) => backendQueueRunWatch.subscribe("r1", seen),
    reported: [[{ status: "done", message: "fatto" }], [{ status: "done", message: "fatto" }]],
  },
]);
