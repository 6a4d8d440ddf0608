import { vi } from "vitest";
import { describeCatchingUp } from "@/test/catchUpBackend";

vi.mock("@/platform/backend", async (original) =>
  (await import("@/test/catchUpBackend")).mockedBackend(await original<{ backendClient: object }>()),
);

const { watchArcadeTable } = await import("./arcadeApi");

describeCatchingUp([
  {
    name: "arcade table",
    rows: {},
    follow: (seen) =>
      watchArcadeTable(
        "a1",
        "z1",
        () => seen("changed"),
        () => seen("failed"),
      ),
    reported: [["changed"], ["failed"], ["changed"]],
  },
]);
