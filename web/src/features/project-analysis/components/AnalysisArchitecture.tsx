import { useEffect, useRef, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import type { AnalysisDocument } from "../model/analysisDocument";
import { needsPlacement, type ArchitectureMode, type ArchitecturePlacement } from "../model/analysisArchitecture";

/** The proposed architectural passages, all selected at first, to keep for the grill or to leave out. */
export function ArchitecturePassageChooser({
  analysis,
  busy,
  agentReady,
  onConfirm,
}: {
  analysis: AnalysisDocument;
  busy: boolean;
  agentReady: boolean;
  onConfirm(selectedIds: string[], mode: ArchitectureMode): void;
}) {
  const t = useTranslate();
  const proposed = (analysis.architecturePassages ?? []).filter((passage) => passage.status === "proposed");
  const [selected, setSelected] = useState<Set<string>>(() => new Set(proposed.map((passage) => passage.id)));
  const all = useRef<HTMLInputElement>(null);
  const partly = selected.size > 0 && selected.size < proposed.length;
  useEffect(() => {
    if (all.current) all.current.indeterminate = partly;
  }, [partly]);
  const toggle = (id: string, on: boolean) =>
    setSelected((current) => {
      const next = new Set(current);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });
  return (
    <section className="space-y-3 rounded-md border p-4" data-testid="architecture-passages">
      <h3 className="font-semibold">{t("projectAnalysis.archPassagesTitle")}</h3>
      <p className="text-sm text-muted-foreground">{t("projectAnalysis.archPassagesHint")}</p>
      <label className="flex items-center gap-2 text-sm font-medium">
        <input
          ref={all}
          type="checkbox"
          checked={selected.size === proposed.length}
          onChange={(event) =>
            setSelected(event.target.checked ? new Set(proposed.map((passage) => passage.id)) : new Set())
          }
        />
        {t("projectAnalysis.archSelectAll")}
      </label>
      <ul className="space-y-2">
        {proposed.map((passage) => (
          <li key={passage.id}>
            <label className="flex items-start gap-2 text-sm">
              <input
                type="checkbox"
                checked={selected.has(passage.id)}
                onChange={(event) => toggle(passage.id, event.target.checked)}
              />
              <span>
                <span className="font-medium">{passage.title}</span>
                <q className="block text-muted-foreground">{passage.quote}</q>
              </span>
            </label>
          </li>
        ))}
      </ul>
      <div className="flex flex-wrap gap-2">
        <Button disabled={busy || !agentReady || !selected.size} onClick={() => onConfirm([...selected], "park")}>
          {t("projectAnalysis.archAnalyzeNow")}
        </Button>
        <Button variant="outline" disabled={busy} onClick={() => onConfirm([], "waive")}>
          {t("projectAnalysis.archSkipStack")}
        </Button>
      </div>
    </section>
  );
}

/** The architecture still to decide before the plan: where it goes, the grill to start or to give up, or a way out. */
export function ArchitectureNotice({
  analysis,
  canEdit,
  busy,
  agentReady,
  onStart,
  onWaive,
  onLeave,
}: {
  analysis: AnalysisDocument;
  /** Readers see what is left to decide; only writers on this computer choose and start. */
  canEdit: boolean;
  busy: boolean;
  agentReady: boolean;
  onStart(placement: ArchitecturePlacement | null): void;
  onWaive(): void;
  /** Back to where the grill was asked from; open to readers too, it changes nothing. */
  onLeave(): void;
}) {
  const t = useTranslate();
  const [placement, setPlacement] = useState<ArchitecturePlacement | null>(null);
  const choose = needsPlacement(analysis);
  return (
    <section className="space-y-3 rounded-md border border-amber-500/60 p-4" data-testid="architecture-notice">
      <p className="text-sm font-medium">{t("projectAnalysis.archPending")}</p>
      {canEdit && choose ? (
        <fieldset className="space-y-1 text-sm">
          {(["inline", "separate"] as const).map((option) => (
            <label key={option} className="flex items-center gap-2">
              <input
                type="radio"
                name="architecture-placement"
                checked={placement === option}
                onChange={() => setPlacement(option)}
              />
              {t(option === "inline" ? "projectAnalysis.archPlacementInline" : "projectAnalysis.archPlacementSeparate")}
            </label>
          ))}
        </fieldset>
      ) : null}
      <div className="flex flex-wrap gap-2">
        {canEdit ? (
          <>
            <Button disabled={busy || !agentReady || (choose && !placement)} onClick={() => onStart(placement)}>
              {t("projectAnalysis.archStartGrill")}
            </Button>
            <Button variant="outline" disabled={busy} onClick={onWaive}>
              {t("projectAnalysis.archWaive")}
            </Button>
          </>
        ) : null}
        <Button variant="ghost" disabled={busy} onClick={onLeave}>
          {t("projectAnalysis.archLeaveGrill")}
        </Button>
      </div>
    </section>
  );
}
