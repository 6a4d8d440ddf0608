import { Plus } from "lucide-react";
import { useState, type ReactNode } from "react";
import {
  requireModelInCatalog,
  resolveAgentModel,
  type AccountAgent,
  type AgentCatalog,
  type ModelChoice,
} from "@/features/agents";
import { toast } from "@/features/toasts";
import { isDesktopApp } from "@/platform/shell/desktop";
import { useTranslate } from "@/platform/i18n/locale";
import { askConfirmation } from "@/ui/confirm";
import { Button } from "@/ui/kit/Button";
import { Alert, AlertDescription, Card, CardContent, Skeleton } from "@/ui/kit/blocks";
import { editorDraftOf, emptyEditorDraft, type EditorDraft } from "../model/editorDraft";
import { useAccountAgents, type AgentRights } from "../model/useAccountAgents";
import { AgentCard } from "./AgentCard";
import { AgentEditorDialog } from "./AgentEditorDialog";
import { useAgentCatalog } from "./ModelFields";
import { MyModelDialog } from "./MyModelDialog";

type Editing = { kind: "create" } | { kind: "agent"; agent: AccountAgent } | { kind: "persona"; agent: AccountAgent };

const failureText = (failure: unknown, fallback: string) =>
  failure instanceof Error && failure.message ? failure.message : fallback;

/** With a catalogue here, whether the model the agent would run with for this user is missing from it. */
function unavailableHere(agent: AccountAgent, binding: ModelChoice | null, catalog: AgentCatalog | null): boolean {
  if (!catalog?.available) return false;
  const fallback = { provider: agent.provider ?? "", model: agent.model ?? "" };
  return !requireModelInCatalog(resolveAgentModel(fallback, binding, catalog), catalog).ok;
}

const containsQuery = (name: string, query: string) =>
  name.toLocaleLowerCase("it").includes(query.trim().toLocaleLowerCase("it"));

/** The persona's name, as the team page searches it. */
export const PERSONA_NAME = "Tobbin";

/** What the team page shows of its agents: the cards it lays out among the people, and what goes around them. */
export interface TeamAgentCards {
  /** The persona's card while the query matches its name, else null. */
  persona: ReactNode | null;
  /** The cards of the account's agents matching the query, sorted as the list is. */
  agents: ReactNode[];
  loading: boolean;
  /** The button that opens the editor on a new agent, for those who may create agents. */
  newAgentButton: ReactNode | null;
  /** The load error with its retry, the model dialog and the editor. */
  extras: ReactNode;
}

/** The persona and the account's agents on the team page, with the editor to create, edit and delete them. */
export function useTeamAgentCards({ rights, query }: { rights: AgentRights; query: string }): TeamAgentCards {
  const t = useTranslate();
  const team = useAccountAgents(rights);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const catalog = useAgentCatalog();
  const [modelFor, setModelFor] = useState<AccountAgent | null>(null);

  const save = async (draft: EditorDraft) => {
    if (!editing) return;
    setSubmitting(true);
    try {
      if (editing.kind === "create") await team.createAgent(draft);
      else if (editing.kind === "agent") await team.saveAgent(editing.agent.id, draft);
      else await team.savePersona(draft);
      toast.success(t(editing.kind === "create" ? "users.agentCreated" : "users.agentUpdated"));
      setEditing(null);
    } catch (failure) {
      toast.error(failureText(failure, t("users.saveAgentFailed")));
    } finally {
      setSubmitting(false);
    }
  };

  const remove = async (agent: AccountAgent) => {
    if (!(await askConfirmation(t("users.deleteAgentConfirm", { name: agent.name }), { destructive: true }))) return;
    try {
      await team.removeAgent(agent.id);
      toast.success(t("users.agentDeleted"));
    } catch (failure) {
      toast.error(failureText(failure, t("users.deleteAgentFailed")));
    }
  };

  const saveMyModel = async (agent: AccountAgent, choice: ModelChoice | null) => {
    setSubmitting(true);
    try {
      await team.setMyModel(agent.id, choice);
      toast.success(t(choice ? "agentModels.saved" : "agentModels.reset"));
      setModelFor(null);
    } catch (failure) {
      toast.error(failureText(failure, t("agentModels.saveFailed")));
    } finally {
      setSubmitting(false);
    }
  };

  const card = (agent: AccountAgent, kind: "agent" | "persona") => (
    <AgentCard
      key={agent.id}
      agent={agent}
      binding={team.myModels[agent.id] ?? null}
      catalog={catalog}
      unavailableHere={unavailableHere(agent, team.myModels[agent.id] ?? null, catalog)}
      onOpenModel={isDesktopApp() && kind === "agent" ? () => setModelFor(agent) : undefined}
      canWrite={rights.canWrite}
      canDelete={rights.canWrite}
      onEdit={() => setEditing({ kind, agent })}
      onDelete={() => void remove(agent)}
    />
  );

  const persona = team.persona;
  const personaCard = !containsQuery(PERSONA_NAME, query) ? null : persona.status === "loading" ? (
    <Skeleton key="persona" className="h-32" aria-label={PERSONA_NAME} />
  ) : persona.status === "failed" ? (
    <Card key="persona">
      <CardContent className="pt-4">
        <p className="font-medium">{PERSONA_NAME}</p>
        <p className="text-sm text-destructive">{persona.message}</p>
      </CardContent>
    </Card>
  ) : (
    card(persona.agent, "persona")
  );

  const extras = (
    <>
      {team.error ? (
        <Alert variant="destructive">
          <AlertDescription className="flex flex-wrap items-center gap-2">
            {team.error}
            <Button variant="outline" size="sm" onClick={() => void team.reload()}>
              {t("agentModels.retryLoad")}
            </Button>
          </AlertDescription>
        </Alert>
      ) : null}
      {modelFor ? (
        <MyModelDialog
          agent={modelFor}
          binding={team.myModels[modelFor.id] ?? null}
          catalog={catalog}
          saving={submitting}
          onClose={() => setModelFor(null)}
          onSave={(choice) => void saveMyModel(modelFor, choice)}
        />
      ) : null}
      {editing ? (
        <AgentEditorDialog
          key={editing.kind === "create" ? "create" : editing.agent.id}
          open
          title={t(editing.kind === "create" ? "users.createAgentTitle" : "users.editAgentTitle")}
          initial={editing.kind === "create" ? emptyEditorDraft() : editorDraftOf(editing.agent)}
          submitting={submitting}
          builtIn={editing.kind === "persona"}
          onOpenChange={(open) => (open || submitting ? undefined : setEditing(null))}
          onSubmit={(draft) => void save(draft)}
        />
      ) : null}
    </>
  );

  return {
    persona: personaCard,
    agents: team.agents.filter((agent) => containsQuery(agent.name, query)).map((agent) => card(agent, "agent")),
    loading: team.loading && team.agents.length === 0,
    newAgentButton: rights.canCreate ? (
      <Button onClick={() => setEditing({ kind: "create" })}>
        <Plus aria-hidden className="size-4" />
        {t("users.newAgent")}
      </Button>
    ) : null,
    extras,
  };
}
