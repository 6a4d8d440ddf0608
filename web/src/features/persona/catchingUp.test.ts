import { vi } from "vitest";
import { describeCatchingUp } from "@/test/catchUpBackend";

vi.mock("@/platform/backend", async (original) =>
  (await import("@/test/catchUpBackend")).mockedBackend(await original<{ backendClient: object }>()),
);

const { watchNotifications } = await import("./updates/notificationsApi");
const { LIVE_MESSAGES } = await import("./chat/useConversation");
const { LIVE_OBSERVATION } = await import("./observation/observationApi");

const scope = { accountId: "a1", userId: "u1", projectId: null, taskId: null };
const message = { id: "m1", account_id: "a1", project_id: null, role: "assistant", content: "ciao" };

describeCatchingUp([
  {
    name: "notifications",
    rows: {},
    follow: (seen) => watchNotifications(scope, () => seen("changed")),
    reported: [["changed"], ["changed"]],
  },
  {
    name: "persona conversation",
    rows: { office_brain_messages: [message] },
    follow: (seen) => LIVE_MESSAGES.follow(scope, (row) => seen(row.id)),
    reported: [["m1"], ["m1"]],
  },
  {
    name: "persona observation",
    rows: {},
    follow: (seen) =>
      LIVE_OBSERVATION.watch(scope, { alertsChanged: () => seen("alerts"), officeChanged: () => seen("office") }),
    reported: [["alerts"], ["office"], ["alerts"], ["office"]],
  },
]);
