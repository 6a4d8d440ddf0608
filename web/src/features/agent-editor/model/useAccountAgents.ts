import { useCallback, useEffect, useRef, useState } from "react";
import {
  AGENT_USER_MODELS_CHANGED_EVENT,
  configureTobbinMember,
  createAccountAgent,
  deleteAgent,
  deleteAgentUserModel,
  loadAccountAgents,
  loadAgentUserModels,
  loadTobbinMember,
  saveAgentUserModel,
  updateAgent,
  type AccountAgent,
  type ModelChoice,
} from "@/features/agents";
import { useAuth } from "@/features/auth";
import { uploadImage } from "@/features/avatars";
import { translate } from "@/platform/i18n/translator";
import type { EditorDraft } from "./editorDraft";

const italianOrder = new Intl.Collator("it");
const byName = (agents: AccountAgent[]) => [...agents].sort((a, b) => italianOrder.compare(a.name, b.name));

export interface AgentRights {
  canCreate: boolean;
  canWrite: boolean;
}

export type PersonaState =
  { status: "loading" } | { status: "failed"; message: string } | { status: "ready"; agent: AccountAgent };

/**
 * The account's agents with the user's own model choices, and the persona
 * member; saves upload a chosen photo first and keep the list by name.
 * Each load is numbered so an older answer never replaces a newer one.
 */
export function useAccountAgents(rights: AgentRights) {
  const { currentAccount, user } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const userId = user?.id ?? null;
  const [agents, setAgents] = useState<AccountAgent[]>([]);
  const [myModels, setMyModels] = useState<Record<string, ModelChoice>>({});
  const [persona, setPersona] = useState<PersonaState>({ status: "loading" });
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const sequence = useRef(0);

  const reload = useCallback(async () => {
    if (!accountId || !userId) return;
    const turn = ++sequence.current;
    setLoading(true);
    const personaRead = loadTobbinMember(accountId).then(
      (agent): PersonaState => ({ status: "ready", agent }),
      (failure: unknown): PersonaState => ({ status: "failed", message: messageOf(failure) }),
    );
    try {
      const loaded = await loadAccountAgents(accountId);
      const models = await loadAgentUserModels(loaded, userId);
      if (turn !== sequence.current) return;
      setAgents(byName(loaded.filter((agent) => !agent.is_tobbin)));
      setMyModels(models);
      setError(null);
    } catch (failure) {
      if (turn === sequence.current) setError(`${translate("agentModels.loadFailed")}: ${messageOf(failure)}`);
    } finally {
      const personaAnswer = await personaRead;
      if (turn === sequence.current) {
        setPersona(personaAnswer);
        setLoading(false);
      }
    }
  }, [accountId, userId]);

  useEffect(() => {
    void reload();
    const reread = () => void reload();
    window.addEventListener(AGENT_USER_MODELS_CHANGED_EVENT, reread);
    return () => window.removeEventListener(AGENT_USER_MODELS_CHANGED_EVENT, reread);
  }, [reload]);

  const withPhoto = async (draft: EditorDraft): Promise<EditorDraft> => {
    if (!draft.avatarFile || !accountId || !userId) return draft;
    return { ...draft, avatar: await uploadImage(accountId, userId, draft.avatarFile), avatarFile: null };
  };

  const requireAccount = () => {
    if (!accountId) throw new Error(translate("errors.mustBeAuthenticated"));
    return accountId;
  };

  const createAgent = async (draft: EditorDraft): Promise<AccountAgent> => {
    if (!rights.canCreate) throw new Error(translate("permissions.agentCreate"));
    const account = requireAccount();
    const created = await createAccountAgent(account, await withPhoto(draft));
    setAgents((previous) => byName([...previous.filter((agent) => agent.id !== created.id), created]));
    return created;
  };

  const saveAgent = async (agentId: string, draft: EditorDraft): Promise<AccountAgent> => {
    if (!rights.canWrite) throw new Error(translate("permissions.agentWrite"));
    const saved = await updateAgent(agentId, requireAccount(), await withPhoto(draft));
    setAgents((previous) => byName(previous.map((agent) => (agent.id === agentId ? saved : agent))));
    return saved;
  };

  const savePersona = async (draft: EditorDraft): Promise<AccountAgent> => {
    if (!rights.canWrite) throw new Error(translate("permissions.agentWrite"));
    const saved = await configureTobbinMember(requireAccount(), draft);
    setPersona({ status: "ready", agent: saved });
    return saved;
  };

  const removeAgent = async (agentId: string): Promise<void> => {
    if (!rights.canWrite) throw new Error(translate("permissions.agentWrite"));
    await deleteAgent(agentId);
    setAgents((previous) => previous.filter((agent) => agent.id !== agentId));
  };

  /** The user's own model for an agent, or back to the agent's default with null. */
  const setMyModel = async (agentId: string, binding: ModelChoice | null): Promise<void> => {
    if (!userId) throw new Error(translate("errors.mustBeAuthenticated"));
    if (binding) await saveAgentUserModel(agentId, userId, binding);
    else await deleteAgentUserModel(agentId, userId);
    setMyModels((previous) => {
      const next = { ...previous };
      if (binding) next[agentId] = { provider: binding.provider.trim(), model: binding.model.trim() };
      else delete next[agentId];
      return next;
    });
  };

  return {
    agents,
    myModels,
    persona,
    loading,
    error,
    reload,
    createAgent,
    saveAgent,
    savePersona,
    removeAgent,
    setMyModel,
  };
}

function messageOf(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}
