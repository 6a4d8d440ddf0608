import { useEffect, useState, type KeyboardEvent } from "react";
import { startBackgroundJob, useBackgroundJob } from "@/features/document-runs";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button, Textarea } from "@/ui/kit";
import { askAnalysisAssistant } from "../api/analysisAssistant";
import type { AnalysisRecord } from "../api/analysisStore";
import { analysisPassages, type AssistantIntent, type ContextItem, type PassageEdit } from "../model/assistantPassages";

interface Message {
  id: string;
  role: "user" | "assistant";
  text: string;
  revision: number;
  references: string[];
  proposalId: number | null;
}

interface Proposal {
  id: number;
  request: string;
  baseRevision: number;
  edits: PassageEdit[];
  status: "pending" | "applied" | "discarded";
}

interface Conversation {
  messages: Message[];
  proposals: Proposal[];
}

const MAX_MESSAGE = 4000;
const SUGGESTIONS = ["assistantSuggestSummary", "assistantSuggestAttention", "assistantSuggestGaps"];

/** The conversation is kept for the session, per account and analysis. */
function useConversation(key: string) {
  const storageKey = `plinthwick:${key}`;
  const [conversation, setConversation] = useState<Conversation>(() => {
    try {
      return (JSON.parse(sessionStorage.getItem(storageKey) ?? "null") as Conversation | null) ?? empty();
    } catch {
      return empty();
    }
  });
  useEffect(() => sessionStorage.setItem(storageKey, JSON.stringify(conversation)), [storageKey, conversation]);
  return [conversation, setConversation] as const;
}
const empty = (): Conversation => ({ messages: [], proposals: [] });

/** Questions about the analysis, and proposals of edits to it that a writer applies or discards. */
export function AnalysisAssistantPanel({
  record,
  agentId,
  folder,
  canWrite,
  context,
  intent,
  onIntentChange,
  onClearContext,
  onApply,
}: {
  record: AnalysisRecord;
  agentId: string;
  folder: string | null;
  canWrite: boolean;
  /** The picked passages and selected texts the next question is about. */
  context: ContextItem[];
  /** Whether the next message asks a question or asks for an edit. */
  intent: AssistantIntent;
  onIntentChange(intent: AssistantIntent): void;
  onClearContext(): void;
  /** Applies the edits to the analysis as it stands; true once saved. */
  onApply(edits: PassageEdit[]): Promise<boolean>;
}) {
  const t = useTranslate();
  const analysis = record.document;
  const key = `analysis-assistant:${record.account_id}:${record.id}`;
  const job = useBackgroundJob(key);
  const running = job?.status === "running";
  const [conversation, setConversation] = useConversation(key);
  const [draft, setDraft] = useState("");
  const [error, setError] = useState<string | null>(null);
  const passages = analysisPassages(analysis);
  const labelOf = (passageId: string) => {
    const passage = passages.find((entry) => entry.passageId === passageId);
    return passage ? `${passage.filename} · ${passage.block.text.slice(0, 48)}` : t("projectAnalysis.passageChanged");
  };
  const effectiveIntent: AssistantIntent = canWrite ? intent : "ask";

  const send = (question: string) => {
    const text = question.trim();
    if (!text || text.length > MAX_MESSAGE || running) return;
    if (!isDesktopApp() || !folder) return setError(t("projectAnalysis.assistantDesktop"));
    if (!agentId) return setError(t("projectAnalysis.assistantAgent"));
    setError(null);
    const revision = analysis.revision;
    const contextItems = [...context];
    const history = conversation.messages.map((message) => ({ role: message.role, text: message.text }));
    const about = contextItems.length
      ? `${t("projectAnalysis.assistantAbout")} ${contextItems.map((item) => item.label).join(", ")}\n`
      : "";
    setConversation((current) => ({
      ...current,
      messages: [
        ...current.messages,
        { id: crypto.randomUUID(), role: "user", text: `${about}${text}`, revision, references: [], proposalId: null },
      ],
    }));
    setDraft("");
    onClearContext();
    void startBackgroundJob(key, {
      title: translate("projectAnalysis.assistantTitle"),
      href: `/projects/${record.project_id}/analysis`,
      completionMessage: () => translate("projectAnalysis.assistantDone"),
      run: (progress, signal) => {
        progress(translate("projectAnalysis.assistantReading"));
        return askAnalysisAssistant({
          accountId: record.account_id,
          projectId: record.project_id,
          agentId,
          folder,
          analysis,
          intent: effectiveIntent,
          question: text,
          context: contextItems,
          history,
          signal,
        });
      },
    }).then((reply) => {
      if (!reply) return;
      setConversation((current) => {
        const proposalId = reply.edits.length ? current.proposals.length + 1 : null;
        return {
          messages: [
            ...current.messages,
            {
              id: crypto.randomUUID(),
              role: "assistant",
              text: reply.answer,
              revision,
              references: reply.references,
              proposalId,
            },
          ],
          proposals: proposalId
            ? [
                ...current.proposals,
                { id: proposalId, request: text, baseRevision: revision, edits: reply.edits, status: "pending" },
              ]
            : current.proposals,
        };
      });
    });
  };

  const settle = (id: number, status: Proposal["status"]) =>
    setConversation((current) => ({
      ...current,
      proposals: current.proposals.map((proposal) => (proposal.id === id ? { ...proposal, status } : proposal)),
    }));
  const apply = async (proposal: Proposal) => {
    if (proposal.baseRevision !== analysis.revision) return setError(t("projectAnalysis.assistantStale"));
    setError(null);
    if (await onApply(proposal.edits)) settle(proposal.id, "applied");
    else setError(t("projectAnalysis.assistantNotSaved"));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey) return;
    event.preventDefault();
    send(draft);
  };

  return (
    <aside className="space-y-3 rounded-md border p-4" data-testid="analysis-assistant">
      <h3 className="font-semibold">{t("projectAnalysis.assistantTitle")}</h3>
      <p className="text-xs text-muted-foreground">
        {context.length ? context.map((item) => item.label).join(", ") : t("projectAnalysis.assistantWholeDocument")}
      </p>
      {conversation.messages.length === 0 ? (
        <div className="space-y-2 text-sm">
          <p>{t("projectAnalysis.assistantEmpty")}</p>
          <div className="flex flex-wrap gap-1">
            {SUGGESTIONS.map((suggestion) => (
              <Button
                key={suggestion}
                size="sm"
                variant="outline"
                disabled={running}
                onClick={() => send(t(`projectAnalysis.${suggestion}`))}
              >
                {t(`projectAnalysis.${suggestion}`)}
              </Button>
            ))}
          </div>
        </div>
      ) : null}
      <ol className="space-y-2 text-sm">
        {conversation.messages.map((message) => {
          const stale = message.revision !== analysis.revision;
          const proposal = conversation.proposals.find((entry) => entry.id === message.proposalId);
          return (
            <li
              key={message.id}
              className={message.role === "user" ? "text-right" : ""}
              data-testid={`assistant-${message.role}`}
            >
              <p className="whitespace-pre-line">{message.text}</p>
              {message.role === "assistant" && stale ? (
                <p className="text-xs text-muted-foreground">
                  {t("projectAnalysis.assistantOlderRevision", { revision: String(message.revision) })}
                </p>
              ) : null}
              {message.references.map((reference) => (
                <span key={reference} className="mr-1 inline-block rounded border px-1 text-xs" aria-disabled={stale}>
                  {labelOf(reference)}
                </span>
              ))}
              {proposal ? (
                <section
                  className="mt-2 space-y-1 rounded-md border border-dashed p-2 text-left"
                  data-testid={`assistant-proposal-${proposal.id}`}
                >
                  <p className="text-xs font-medium">
                    {t("projectAnalysis.proposalLabel", { id: String(proposal.id) })}
                    {proposal.status === "pending"
                      ? ` · ${t("projectAnalysis.proposalPending")}`
                      : ` · ${t(`projectAnalysis.proposal_${proposal.status}`)}`}
                  </p>
                  {proposal.edits.map((edit) => (
                    <div key={edit.passageId} className="text-xs">
                      <p className="text-muted-foreground">{labelOf(edit.passageId)}</p>
                      <p className="whitespace-pre-line">{edit.replacement || t("projectAnalysis.passageRemoved")}</p>
                    </div>
                  ))}
                  {proposal.status === "pending" && canWrite ? (
                    <div className="flex gap-2">
                      <Button size="sm" variant="outline" onClick={() => settle(proposal.id, "discarded")}>
                        {t("projectAnalysis.discardProposal")}
                      </Button>
                      <Button size="sm" disabled={running} onClick={() => void apply(proposal)}>
                        {t("projectAnalysis.applyProposal", { id: String(proposal.id) })}
                      </Button>
                    </div>
                  ) : null}
                </section>
              ) : null}
            </li>
          );
        })}
      </ol>
      {job?.status === "failed" && job.error ? (
        <p role="alert" className="text-sm text-destructive">
          {job.error}
        </p>
      ) : null}
      {error ? (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      ) : null}
      {canWrite ? (
        <div role="radiogroup" className="flex gap-2 text-xs">
          {(["ask", "edit"] as const).map((option) => (
            <label key={option} className="flex items-center gap-1">
              <input
                type="radio"
                name={`${key}-intent`}
                checked={intent === option}
                onChange={() => onIntentChange(option)}
              />
              {t(`projectAnalysis.assistantIntent_${option}`)}
            </label>
          ))}
        </div>
      ) : null}
      <Textarea
        aria-label={t("projectAnalysis.assistantTitle")}
        placeholder={t(
          effectiveIntent === "edit"
            ? "projectAnalysis.assistantEditPlaceholder"
            : "projectAnalysis.assistantAskPlaceholder",
        )}
        value={draft}
        maxLength={MAX_MESSAGE}
        rows={3}
        disabled={running}
        onChange={(event) => setDraft(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <Button size="sm" disabled={running || !draft.trim()} onClick={() => send(draft)}>
        {t("projectAnalysis.assistantSend")}
      </Button>
    </aside>
  );
}
