// The dialog in which the user chooses how (with which model) or where
// (on which connected computer) a run goes, registered as the runner picker
// while the application shell is mounted.
import { useEffect, useRef, useState } from "react";
import type { ModelChoice } from "@/features/agents";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import {
  Dialog,
  DialogBody,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/ui/kit/Dialog";
import { Switch } from "@/ui/kit/fields";
import { catalogHasModel, type PickerAnswer, type PickerRequest, type RunnerCandidate } from "../model/agentChoice";
import { pickerView } from "../model/pickerView";
import { setRunnerPicker } from "@/features/runners";
import { ProviderModelSelect } from "./ProviderModelSelect";

type Pending = { id: number; request: PickerRequest; answer: (value: PickerAnswer) => void };

type CandidateModel = { agentName?: unknown; provider?: unknown; model?: unknown };

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function RunnerEntry({ runner, onPick }: { runner: RunnerCandidate; onPick: () => void }) {
  const owner = [text(runner.ownerName), text(runner.platform)].filter(Boolean).join(" · ");
  const models = Array.isArray(runner.models) ? (runner.models as CandidateModel[]) : [];
  return (
    <li>
      <button
        type="button"
        className="flex w-full flex-col items-start rounded border px-3 py-2 text-left text-sm hover:bg-accent"
        data-testid="picker-runner"
        onClick={onPick}
      >
        <span className="font-medium">{runner.label}</span>
        {owner ? <span className="text-xs text-muted-foreground">{owner}</span> : null}
        {models.map((entry, index) => (
          <span key={index} className="text-xs text-muted-foreground">
            {`${text(entry.agentName)}: ${text(entry.provider)}/${text(entry.model)}`}
          </span>
        ))}
      </button>
    </li>
  );
}

function PickerDialog({ pending, onAnswer }: { pending: Pending; onAnswer: (value: PickerAnswer) => void }) {
  const t = useTranslate();
  const { request } = pending;
  const view = pickerView(request);
  const [selection, setSelection] = useState<ModelChoice | null>(view.initial);
  const [remember, setRemember] = useState(false);
  const canRunHere = view.selectable.length > 0;
  const available = selection !== null && catalogHasModel(request.catalog, selection);
  const name = request.agent?.name || t("agentModels.theTask");
  return (
    <Dialog open onOpenChange={(open) => !open && onAnswer(null)}>
      <DialogContent data-testid="runner-picker">
        <DialogHeader>
          <DialogTitle>{view.title}</DialogTitle>
          <DialogDescription>{view.description}</DialogDescription>
        </DialogHeader>
        <DialogBody className="flex flex-col gap-4">
          {view.runnersHeading ? (
            <section className="flex flex-col gap-2">
              <h3 className="text-sm font-medium">{view.runnersHeading}</h3>
              <ul className="flex flex-col gap-2">
                {request.runners.map((runner) => (
                  <RunnerEntry key={runner.id} runner={runner} onPick={() => onAnswer({ kind: "runner", runner })} />
                ))}
              </ul>
              <p className="text-xs text-muted-foreground">{t("agentModels.runOnTeammateHint")}</p>
            </section>
          ) : null}
          {view.runnersNote ? <p className="text-sm text-muted-foreground">{view.runnersNote}</p> : null}
          {canRunHere ? (
            <section className="flex flex-col gap-2">
              <h3 className="text-sm font-medium">{view.selectorTitle}</h3>
              <p className="text-xs text-muted-foreground">{t("agentModels.yourModelHint")}</p>
              <ProviderModelSelect
                idPrefix="picker"
                catalog={{ ...request.catalog, providers: view.selectable }}
                value={selection}
                onChange={setSelection}
              />
              <label className="flex items-center gap-2 text-sm">
                <Switch checked={remember} onChange={(event) => setRemember(event.target.checked)} />
                {t("agentModels.remember", { name })}
              </label>
            </section>
          ) : view.noSelectorNote ? (
            <p className="text-sm text-muted-foreground">{view.noSelectorNote}</p>
          ) : null}
        </DialogBody>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={() => onAnswer(null)}>
            {t("common.cancel")}
          </Button>
          {canRunHere ? (
            <Button
              type="button"
              disabled={!available}
              onClick={() => selection && onAnswer({ kind: "model", model: selection, remember })}
            >
              {view.confirmLabel}
            </Button>
          ) : null}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

/** Mounted once by the application shell; a new request answers a pending one with nothing. */
export function RunnerPickerHost() {
  const [pending, setPending] = useState<Pending | null>(null);
  const current = useRef<Pending | null>(null);
  const count = useRef(0);

  useEffect(() => {
    setRunnerPicker(
      (request) =>
        new Promise<PickerAnswer>((resolve) => {
          current.current?.answer(null);
          count.current += 1;
          const next: Pending = {
            id: count.current,
            request,
            answer: (value) => {
              if (current.current === next) {
                current.current = null;
                setPending(null);
              }
              resolve(value);
            },
          };
          current.current = next;
          setPending(next);
        }),
    );
    return () => {
      setRunnerPicker(null);
      current.current?.answer(null);
    };
  }, []);

  if (!pending) return null;
  return <PickerDialog key={pending.id} pending={pending} onAnswer={pending.answer} />;
}
