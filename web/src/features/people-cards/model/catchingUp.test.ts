import { vi } from "vitest";
import { describeCatchingUp } from "@/test/catchUpBackend";

vi.mock("@/platform/backend", async (original) =>
  (await import("@/test/catchUpBackend")).mockedBackend(await original<{ backendClient: object }>()),
);

const { watchMentions } = await import("./mentionsApi");

describeCatchingUp([
  {
    name: "unread mentions",
    rows: {},
    follow: (seen) => watchMentions({ accountId: "a1", userId: "u1" }, () => seen("changed")),
    reported: [["changed"], ["changed"]],
  },
]);
