import { useCallback, useEffect, useRef, useState } from "react";
import { isAccessDeniedError } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import * as calls from "../api/services";
import { EMPTY_SNAPSHOT, type SessionSnapshot, type Stroke, type TableMaterial } from "./sessionSnapshot";

const POLL_MS = 2000;

const messageOf = (failure: unknown, fallback: string) =>
  failure instanceof Error && failure.message ? failure.message : translate(fallback);

/**
 * One creative table: its snapshot read at once and every 2 s, and every
 * change made as a mutation that re-reads the table when it ends. A denied
 * read empties the table and stops polling until a read succeeds again.
 */
export function useCreativeTableSession(accountId: string | null, sessionId: string | null) {
  const scope = `${accountId ?? ""}:${sessionId ?? ""}`;
  const [snapshot, setSnapshot] = useState<SessionSnapshot>(EMPTY_SNAPSHOT);
  const [ready, setReady] = useState(false);
  const [pending, setPending] = useState(0);
  const [readError, setReadError] = useState<string | null>(null);
  const [mutationError, setMutationError] = useState<string | null>(null);
  const [denied, setDenied] = useState(false);
  const reads = useRef(0);
  const currentScope = useRef(scope);
  currentScope.current = scope;
  const messageIds = useRef(new Map<string, string>());

  const read = useCallback(async () => {
    if (!accountId || !sessionId) return;
    const mine = ++reads.current;
    const asked = scope;
    try {
      const next = await calls.loadBrainstormingSession<SessionSnapshot>(sessionId);
      if (mine !== reads.current || asked !== currentScope.current) return;
      setSnapshot(next ?? EMPTY_SNAPSHOT);
      setReady(true);
      setReadError(null);
      setDenied(false);
    } catch (failure) {
      if (mine !== reads.current || asked !== currentScope.current) return;
      setReadError(messageOf(failure, "creativeTable.text.tableUnavailableNow"));
      if (isAccessDeniedError(failure) || (failure as { code?: string }).code === "CT002") {
        setSnapshot(EMPTY_SNAPSHOT);
        setMutationError(null);
        setDenied(true);
      }
    }
  }, [accountId, sessionId, scope]);

  useEffect(() => {
    setSnapshot(EMPTY_SNAPSHOT);
    setReady(false);
    setReadError(null);
    setMutationError(null);
    setDenied(false);
    messageIds.current.clear();
    void read();
  }, [read]);

  useEffect(() => {
    if (!sessionId || denied) return;
    const timer = window.setInterval(() => void read(), POLL_MS);
    return () => window.clearInterval(timer);
  }, [read, sessionId, denied]);

  const mutate = useCallback(
    async <T>(run: () => Promise<T>): Promise<T> => {
      if (!accountId) throw new Error(translate("creativeTable.text.chooseAnAccountFirst"));
      const asked = scope;
      setPending((count) => count + 1);
      setMutationError(null);
      try {
        const result = await run();
        if (asked === currentScope.current) await read();
        return result;
      } catch (failure) {
        if (asked === currentScope.current) {
          if (isAccessDeniedError(failure)) {
            setSnapshot(EMPTY_SNAPSHOT);
            setDenied(true);
          }
          setMutationError(messageOf(failure, "creativeTable.operationFailed"));
        }
        throw failure;
      } finally {
        setPending((count) => count - 1);
      }
    },
    [accountId, scope, read],
  );

  /** The same message id for a repeated send of the same content, until one send succeeds. */
  const idempotent = useCallback(
    async (content: unknown[], send: (messageId: string) => Promise<unknown>) => {
      const key = JSON.stringify(content);
      const messageId = messageIds.current.get(key) ?? crypto.randomUUID();
      messageIds.current.set(key, messageId);
      await mutate(() => send(messageId));
      messageIds.current.delete(key);
    },
    [mutate],
  );

  const session = snapshot.session;
  const requireActive = () => {
    if (!session || session.status !== "active") throw new Error(translate("creativeTable.text.startASession"));
    if (!session.project_id) throw new Error(translate("creativeTable.text.hostMustChooseProject"));
    return session.id;
  };

  return {
    readOnly: false,
    snapshot,
    ready,
    busy: pending > 0,
    error: mutationError ?? readError,
    refresh: read,
    send: (body: string, materialIds: string[] = []) => {
      const id = requireActive();
      return idempotent(["send", id, body.trim(), materialIds], (messageId) =>
        calls.sendBrainstormingMessage(id, body, materialIds, "text", messageId),
      );
    },
    sendPrototype: (body: string, materialIds: string[]) => {
      const id = requireActive();
      return idempotent(["prototype", id, body.trim(), materialIds], (messageId) =>
        calls.sendBrainstormingPrototypeRequest(id, messageId, body, materialIds),
      );
    },
    reply: (materialId: string, body: string, attachmentIds: string[] = []) => {
      const id = requireActive();
      return idempotent(["reply", id, materialId, body.trim(), attachmentIds], (messageId) =>
        calls.replyBrainstormingMaterial(id, materialId, messageId, body, attachmentIds),
      );
    },
    replyMessage: (parentMessageId: string, body: string, attachmentIds: string[] = []) => {
      const id = requireActive();
      return idempotent(["replyMessage", id, parentMessageId, body.trim(), attachmentIds], (messageId) =>
        calls.replyBrainstormingMessage(id, parentMessageId, messageId, body, attachmentIds),
      );
    },
    upload: (file: File) => {
      const id = requireActive();
      return mutate(() => calls.uploadBrainstormingImage<TableMaterial>(accountId ?? "", id, file));
    },
    saveAnnotations: (materialId: string, strokes: Stroke[], expectedRevision: number) =>
      mutate(() => {
        requireActive();
        return calls.saveBrainstormingAnnotations(materialId, strokes, expectedRevision);
      }),
    setAgents: (agentIds: string[]) => mutate(() => calls.setBrainstormingAgents(requireActive(), agentIds)),
    setTobbin: (enabled: boolean) => mutate(() => calls.setBrainstormingTobbin(requireActive(), enabled)),
    vote: (materialId: string, value: 1 | -1 | 0) =>
      mutate(() => calls.voteBrainstormingMaterial(requireActive(), materialId, value)),
    saveIdea: (material: calls.BrainstormingMaterialInput) =>
      mutate(() => calls.saveBrainstormingMaterial(requireActive(), material)),
    createSticky: (materialId: string) =>
      mutate(() => calls.saveBrainstormingSticky(requireActive(), materialId, "", "sand", null)),
    saveSticky: (materialId: string, body: string, color: string, revision: number) =>
      mutate(() => calls.saveBrainstormingSticky(requireActive(), materialId, body, color, revision)),
    moveMaterial: async (materialId: string, x: number, y: number, revision: number) => {
      requireActive();
      try {
        return await mutate(() => calls.moveBrainstormingMaterial(materialId, x, y, revision));
      } catch (failure) {
        await read();
        throw failure;
      }
    },
    removeMaterial: (materialId: string) =>
      mutate(() => calls.removeBrainstormingMaterial(requireActive(), materialId)),
    restoreMaterial: (materialId: string) =>
      mutate(() => calls.restoreBrainstormingMaterial(session?.id ?? "", materialId)),
    end: () => mutate(() => calls.endBrainstorming(session?.id ?? "")),
    reopen: () => mutate(() => calls.reopenBrainstorming(session?.id ?? "")),
  };
}
export type CreativeTableStore = ReturnType<typeof useCreativeTableSession>;
