import { useEffect, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Dialog, DialogBody, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/ui/kit";
import { mergeClassNames } from "@/ui/mergeClassNames";
import {
  choiceCards,
  clearNewProjectDraft,
  initialWizardState,
  INITIAL_WIZARD_STATE,
  isOfferedMode,
  readNewProjectDraft,
  saveNewProjectDraft,
  type WizardMode,
  type WizardState,
} from "../model/wizard";
import { AnalysisProjectForm } from "./AnalysisProjectForm";
import { BlankProjectForm } from "./BlankProjectForm";
import { CsvProjectForm } from "./CsvProjectForm";
import { TemplateProjectForm } from "./TemplateProjectForm";
import type { CreationFormProps } from "./WizardForm";

export interface NewProjectControllerProps {
  open: boolean;
  onOpenChange(open: boolean): void;
}

/** The dialog that creates a project in the current account: the choice, then one form. */
export function NewProjectController({ open, onOpenChange }: NewProjectControllerProps) {
  const desktop = isDesktopApp();
  const [state, setState] = useState<WizardState>(() => initialWizardState(readNewProjectDraft(), desktop));

  useEffect(() => {
    if (open) saveNewProjectDraft({ open: true, ...state });
  }, [open, state]);

  const close = () => {
    setState(INITIAL_WIZARD_STATE);
    clearNewProjectDraft();
    onOpenChange(false);
  };

  const formProps: CreationFormProps = {
    desktop,
    gitEnabled: state.gitEnabled,
    onGitChange: (gitEnabled) => setState((current) => ({ ...current, gitEnabled })),
    onBack: () => setState((current) => ({ ...current, mode: "pick" })),
    onCancel: close,
    onCreated: close,
  };

  return (
    <Dialog open={open} onOpenChange={(next) => (next ? onOpenChange(true) : close())}>
      <DialogContent className="max-w-3xl" data-testid="new-project-dialog">
        {state.mode === "blank" ? <BlankProjectForm {...formProps} /> : null}
        {state.mode === "template" ? <TemplateProjectForm {...formProps} /> : null}
        {state.mode === "csv" ? <CsvProjectForm {...formProps} /> : null}
        {state.mode === "ai" && desktop ? (
          <AnalysisProjectForm
            {...formProps}
            fields={state.ai ?? NO_ANALYSIS_FIELDS}
            onFieldsChange={(ai) => setState((current) => ({ ...current, ai }))}
          />
        ) : null}
        {!isOfferedMode(state.mode, desktop) ? (
          <ChoiceStep desktop={desktop} onChoose={(mode) => setState((current) => ({ ...current, mode }))} />
        ) : null}
      </DialogContent>
    </Dialog>
  );
}

const NO_ANALYSIS_FIELDS = { projectName: "", description: "", pastedText: "" };

function ChoiceStep({ desktop, onChoose }: { desktop: boolean; onChoose(mode: WizardMode): void }) {
  const t = useTranslate();
  const cards = choiceCards(desktop);
  return (
    <>
      <DialogHeader>
        <DialogTitle>{t("dashboard.newProject")}</DialogTitle>
        <DialogDescription>{t("projects.chooseHow")}</DialogDescription>
      </DialogHeader>
      <DialogBody>
        <div className={mergeClassNames("grid gap-3", cards.length >= 4 ? "sm:grid-cols-4" : "sm:grid-cols-3")}>
          {cards.map((card) => (
            <button
              key={card.mode}
              type="button"
              className="flex flex-col gap-2 rounded-xl border bg-card p-4 text-left hover:bg-accent"
              data-tobbin-guide={card.mode === "blank" ? "blank-project" : undefined}
              onClick={() => onChoose(card.mode)}
            >
              <span className="font-medium">{t(card.titleKey)}</span>
              <span className="text-sm text-muted-foreground">{t(card.descriptionKey)}</span>
            </button>
          ))}
        </div>
      </DialogBody>
    </>
  );
}
