import { X } from "lucide-react";
import { useState, type ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import type { AnalysisSidePanel } from "../model/analysisSidePanel";

const PANELS: readonly AnalysisSidePanel[] = ["assistant", "workflow"];

/**
 * The open side panel: the one the user chose, until the analysis calls for
 * another one (decisions resolved, requirements found), then that one again.
 */
export function useAnalysisSidePanel(preferred: AnalysisSidePanel | null) {
  const [choice, setChoice] = useState({ basis: preferred, panel: preferred });
  const panel = choice.basis === preferred ? choice.panel : preferred;
  const choose = (next: AnalysisSidePanel | null) => setChoice({ basis: preferred, panel: next });
  return [panel, choose] as const;
}

/** The assistant and the workflow as tabs beside the document, the open one closable. */
export function AnalysisSideTabs({
  panel,
  onChoose,
  assistant,
  workflow,
}: {
  panel: AnalysisSidePanel | null;
  onChoose(panel: AnalysisSidePanel | null): void;
  assistant: ReactNode;
  workflow: ReactNode;
}) {
  const t = useTranslate();
  return (
    <div className="space-y-2" data-testid="analysis-side-panel">
      <div className="flex items-center gap-1">
        <div role="tablist" aria-label={t("projectAnalysis.sidePanels")} className="flex flex-1 gap-1">
          {PANELS.map((name) => (
            <Button
              key={name}
              role="tab"
              size="sm"
              aria-selected={panel === name}
              variant={panel === name ? "default" : "outline"}
              onClick={() => onChoose(name)}
            >
              {t(name === "assistant" ? "projectAnalysis.sideAssistant" : "projectAnalysis.sideWorkflow")}
            </Button>
          ))}
        </div>
        {panel ? (
          <Button
            size="icon"
            variant="ghost"
            aria-label={t("projectAnalysis.sideClose")}
            onClick={() => onChoose(null)}
          >
            <X aria-hidden />
          </Button>
        ) : null}
      </div>
      {panel === "assistant" ? <div role="tabpanel">{assistant}</div> : null}
      {panel === "workflow" ? <div role="tabpanel">{workflow}</div> : null}
    </div>
  );
}
