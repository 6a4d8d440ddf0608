import { useState, useSyncExternalStore, type FormEvent } from "react";
import {
  agentErrorMessage,
  getPendingAgentRequests,
  respondAgentRequest,
  subscribePendingAgentRequests,
  type AgentRequestAnswer,
  type PendingAgentRequest,
} from "@/features/agents";
import { useTranslate } from "@/platform/i18n/locale";
import { openExternalUrl } from "@/platform/shell/desktopCommands";
import { Button } from "@/ui/kit/Button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/ui/kit/Dialog";
import {
  answerContent,
  initialValues,
  isUnsupportedRequest,
  isWebAddress,
  requestDescription,
  type AgentRequest,
} from "../model/requestForm";
import { AgentRequestField, AgentRequestQuestions } from "./AgentRequestFields";

function useFirstAgentRequest(): PendingAgentRequest | undefined {
  return useSyncExternalStore(subscribePendingAgentRequests, () => getPendingAgentRequests()[0]);
}

function Pretty({ value }: { value: unknown }) {
  return <pre className="overflow-auto rounded bg-muted p-2 text-xs">{JSON.stringify(value, null, 2)}</pre>;
}

function AgentRequestDialog({ entry }: { entry: PendingAgentRequest }) {
  const t = useTranslate();
  const request = (entry.request ?? {}) as AgentRequest;
  const params = request.params ?? {};
  const schema = params.requestedSchema;
  const [values, setValues] = useState<Record<string, unknown>>(() => initialValues(schema));
  const [answers, setAnswers] = useState<Record<string, string>>({});
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const unsupported = isUnsupportedRequest(request);
  const questions = request.kind === "questions";

  const respond = async (action: AgentRequestAnswer["action"]) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      await respondAgentRequest(entry.sessionKey, entry.requestId, { action, content: answerContent(values), answers });
    } catch (failure) {
      setError(agentErrorMessage(failure));
    } finally {
      setBusy(false);
    }
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void respond("accept");
  };

  return (
    <Dialog open onOpenChange={(open) => !open && !busy && void respond("cancel")}>
      <DialogContent hideCloseButton onInteractOutside={(event) => event.preventDefault()}>
        <form onSubmit={submit} className="flex min-h-0 flex-col">
          <DialogHeader>
            <DialogTitle>
              {params.serverName
                ? t("agentRequest.serverTitle", { server: params.serverName })
                : t("agentRequest.title")}
            </DialogTitle>
            <DialogDescription>{requestDescription(request) ?? t("agentRequest.description")}</DialogDescription>
          </DialogHeader>
          <div className="flex flex-col gap-3 overflow-auto px-6 py-2 text-sm">
            {request.prompt ? <p className="whitespace-pre-wrap">{request.prompt}</p> : null}
            {request.detail !== undefined ? <Pretty value={request.detail} /> : null}
            {params.command ? <pre className="rounded bg-muted p-2 text-xs">{params.command}</pre> : null}
            {params.cwd ? <p className="font-mono text-xs">{params.cwd}</p> : null}
            {params.grantRoot ? <p className="font-mono text-xs">{params.grantRoot}</p> : null}
            {params.permissions !== undefined ? <Pretty value={params.permissions} /> : null}
            {params.mode === "url" && isWebAddress(params.url) ? (
              <button
                type="button"
                className="self-start text-primary underline"
                onClick={() => void openExternalUrl(params.url!)}
              >
                {params.url}
              </button>
            ) : null}
            {unsupported ? (
              <p>{t("agentRequest.unsupported")}</p>
            ) : (
              Object.entries(schema?.properties ?? {}).map(([name, field]) => (
                <AgentRequestField
                  key={name}
                  name={name}
                  field={field}
                  required={!!schema?.required?.includes(name)}
                  value={values[name]}
                  onChange={(value) => setValues((current) => ({ ...current, [name]: value }))}
                />
              ))
            )}
            {params.questions ? (
              <AgentRequestQuestions
                questions={params.questions}
                answers={answers}
                onAnswer={(id, answer) => setAnswers((current) => ({ ...current, [id]: answer }))}
              />
            ) : null}
            {error ? (
              <p role="alert" className="text-destructive">
                {error}
              </p>
            ) : null}
          </div>
          <DialogFooter>
            <Button type="button" variant="outline" disabled={busy} onClick={() => void respond("cancel")}>
              {t("common.cancel")}
            </Button>
            {questions ? null : (
              <Button type="button" variant="outline" disabled={busy} onClick={() => void respond("decline")}>
                {t("agentRequest.decline")}
              </Button>
            )}
            <Button type="submit" disabled={busy || unsupported}>
              {t(questions ? "common.continue" : "agentRequest.accept")}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

/** The dialog of the oldest open question an agent asked, on every page. */
export function AgentRequestHost() {
  const first = useFirstAgentRequest();
  if (!first) return null;
  return <AgentRequestDialog key={`${first.sessionKey}:${first.requestId}`} entry={first} />;
}
