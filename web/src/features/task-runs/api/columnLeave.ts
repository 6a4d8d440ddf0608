// Cards moved on the board stop their runs when they leave the run column,
// wherever in this window the move came from.
import { useEffect } from "react";
import { agentRuntime } from "@/features/agent-runtime";
import { BOARD_STATE_EVENT, type BoardStates } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { stopRunsLeavingRunColumn } from "./runServices";

type BoardStateDetail = { projectId?: unknown; states?: unknown };

export function useStopRunsOnColumnLeave(): void {
  useEffect(() => {
    const onBoardState = (event: Event) => {
      const detail = (event as CustomEvent<BoardStateDetail>).detail;
      if (typeof detail?.projectId !== "string" || !detail.states || typeof detail.states !== "object") return;
      const accountId = agentRuntime.state(detail.projectId).accountId;
      if (!accountId) return;
      stopRunsLeavingRunColumn(accountId, detail.projectId, detail.states as BoardStates).catch((failure) => {
        const message = failure instanceof Error ? failure.message.trim() : "";
        toast.error(message || translate("account.saveFailed"));
      });
    };
    window.addEventListener(BOARD_STATE_EVENT, onBoardState);
    return () => window.removeEventListener(BOARD_STATE_EVENT, onBoardState);
  }, []);
}
