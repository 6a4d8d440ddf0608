import { useEffect } from "react";
import { BOARD_STATE_EVENT, setLocalBoardStates, type BoardStates } from "@/features/tasks";

const RELAY_CHANNEL = "plinthwick-board-state";

type Relayed = { projectId: string; states: BoardStates };

// One relay per window, however many boards it shows: a second channel in
// the same window would hear the first and send every message back.
let users = 0;
let stopRelay: (() => void) | null = null;

function startRelay(): () => void {
  const channel = new BroadcastChannel(RELAY_CHANNEL);
  let receiving = false;
  const onLocal = (event: Event) => {
    if (receiving) return;
    const detail = (event as CustomEvent<Relayed>).detail;
    if (detail?.projectId) channel.postMessage({ projectId: detail.projectId, states: detail.states });
  };
  channel.onmessage = (message: MessageEvent<Relayed>) => {
    const { projectId, states } = message.data ?? {};
    if (typeof projectId !== "string" || !states || typeof states !== "object") return;
    receiving = true;
    try {
      setLocalBoardStates(projectId, states);
    } finally {
      receiving = false;
    }
  };
  window.addEventListener(BOARD_STATE_EVENT, onLocal);
  return () => {
    window.removeEventListener(BOARD_STATE_EVENT, onLocal);
    channel.close();
  };
}

/**
 * Carries "plinthwick-board-state" to the other windows of this browser, so
 * a board in another tab places a moved card before realtime reports it.
 */
export function useBoardStateRelay(): void {
  useEffect(() => {
    if (typeof BroadcastChannel === "undefined") return;
    users += 1;
    if (users === 1) stopRelay = startRelay();
    return () => {
      users -= 1;
      if (users === 0) {
        stopRelay?.();
        stopRelay = null;
      }
    };
  }, []);
}
