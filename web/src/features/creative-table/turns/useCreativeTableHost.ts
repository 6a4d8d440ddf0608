// The agents this computer shares at an open creative table, taking their
// turns: whenever the table changes and no round is running, the next
// message they owe a turn is answered. Only inside the desktop application,
// where the agent host runs.
import { useEffect, useRef, useState } from "react";
import { removePrototypeVersions, uploadPrototypeVersion } from "@/features/prototypes";
import { isAgentRuntimeAvailable } from "@/platform/shell/desktop";
import { translate } from "@/platform/i18n/translator";
import * as calls from "../api/services";
import type { SessionSnapshot } from "../model/sessionSnapshot";
import { messageKey, nextMessage } from "./roundPlan";
import { runCreativeTableRound, type RoundDependencies } from "./runRound";
import { runCreativeTableTurn } from "./runTurn";
import { agentImageFile } from "./agentImages";

export type SeatOutcome = { outcome: "passed" | "contributed" | "error"; error?: string };

function dependencies(
  accountId: string,
  onOutcome: (agentId: string, outcome: SeatOutcome) => void,
): RoundDependencies {
  return {
    claim: calls.claimBrainstormingAgentTurn,
    claimRetry: calls.claimBrainstormingAgentRetry,
    progress: (turn, state) => calls.updateBrainstormingAgentProgress(turn, state.stage, state.draftText),
    finishTurn: calls.finishBrainstormingAgentTurn,
    finishSummary: calls.finishBrainstormingTaskSummary,
    uploadPrototype: (turn, prototype, materialId) =>
      uploadPrototypeVersion({
        html: prototype.html,
        accountId,
        sessionId: turn.sessionId,
        materialId,
        baseVersion: prototype.baseVersion ?? 0,
      }),
    removePrototypes: removePrototypeVersions,
    uploadImage: (turn, materialId, image) =>
      calls.uploadAgentImage(accountId, turn.sessionId, materialId, agentImageFile(image)),
    removeImages: calls.removeAgentImages,
    finishPrototypeTurn: calls.finishBrainstormingPrototypeTurn,
    runTurn: (turn, options) => runCreativeTableTurn({ ...turn, accountId }, options),
    newId: () => crypto.randomUUID(),
    outcome: (agentId, outcome, error) => onOutcome(agentId, { outcome, error }),
  };
}

/** Runs this user's seats' turns at the table; resolves the outcomes shown per agent. */
export function useCreativeTableHost(
  accountId: string | null,
  userId: string | null,
  snapshot: SessionSnapshot,
  refresh: () => Promise<void>,
) {
  const [outcomes, setOutcomes] = useState<Record<string, SeatOutcome>>({});
  const [error, setError] = useState<string | null>(null);
  const busy = useRef(false);
  const processed = useRef(new Set<string>());
  const abort = useRef<AbortController | null>(null);
  const sessionId = snapshot.session?.id ?? null;
  const status = snapshot.session?.status ?? null;

  // A new session or status starts over, stopping the round that runs.
  useEffect(() => {
    const controller = new AbortController();
    abort.current = controller;
    return () => controller.abort();
  }, [sessionId, status]);

  useEffect(() => {
    if (!accountId || !userId || busy.current || !isAgentRuntimeAvailable()) return;
    const message = nextMessage(snapshot, userId, processed.current);
    const controller = abort.current;
    if (!message || !controller) return;
    busy.current = true;
    const key = messageKey(snapshot, message);
    const deps = dependencies(accountId, (agentId, outcome) =>
      setOutcomes((current) => ({ ...current, [`${message.id}:${agentId}`]: outcome })),
    );
    void runCreativeTableRound(snapshot, message, userId, deps, controller.signal)
      .catch((failure: unknown) => {
        if (!controller.signal.aborted)
          setError(
            failure instanceof Error && failure.message ? failure.message : translate("creativeTable.turn.roundFailed"),
          );
      })
      .finally(() => {
        processed.current.add(key);
        busy.current = false;
        void refresh();
      });
  }, [accountId, userId, snapshot, refresh]);

  return { outcomes, error };
}
