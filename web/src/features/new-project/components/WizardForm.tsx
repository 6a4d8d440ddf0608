import { ArrowLeft } from "lucide-react";
import type { FormEvent, ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button, DialogBody, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/ui/kit";
import { GitEnabledSwitch } from "./GitEnabledSwitch";

export interface WizardFormProps {
  title: string;
  help: string;
  submitLabel: string;
  ready: boolean;
  busy: boolean;
  gitEnabled: boolean;
  children: ReactNode;
  onGitChange(enabled: boolean): void;
  onBack(): void;
  onCancel(): void;
  onSubmit(): void;
}

/** The frame every creation form shares: back to the choice, the fields, the git switch, cancel and create. */
export function WizardForm(props: WizardFormProps) {
  const t = useTranslate();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (props.ready && !props.busy) props.onSubmit();
  };
  return (
    <form onSubmit={submit} className="contents">
      <DialogHeader>
        <Button type="button" variant="ghost" className="self-start" disabled={props.busy} onClick={props.onBack}>
          <ArrowLeft aria-hidden className="size-4" />
          {t("projects.backToChoice")}
        </Button>
        <DialogTitle>{props.title}</DialogTitle>
        <DialogDescription>{props.help}</DialogDescription>
      </DialogHeader>
      <DialogBody className="flex flex-col gap-4" data-tobbin-guide="project-form">
        {props.children}
        <GitEnabledSwitch
          id="new-project-git"
          checked={props.gitEnabled}
          disabled={props.busy}
          onChange={props.onGitChange}
        />
      </DialogBody>
      <DialogFooter>
        <Button type="button" variant="outline" disabled={props.busy} onClick={props.onCancel}>
          {t("common.cancel")}
        </Button>
        <Button type="submit" disabled={!props.ready || props.busy} data-tobbin-guide="save-project">
          {props.submitLabel}
        </Button>
      </DialogFooter>
    </form>
  );
}

/** What a creation form receives from the dialog. */
export interface CreationFormProps {
  desktop: boolean;
  gitEnabled: boolean;
  onGitChange(enabled: boolean): void;
  onBack(): void;
  onCancel(): void;
  onCreated(): void;
}

/** The parts of the frame every form passes on from the dialog unchanged. */
export function dialogFrame(props: CreationFormProps) {
  return {
    gitEnabled: props.gitEnabled,
    onGitChange: props.onGitChange,
    onBack: props.onBack,
    onCancel: props.onCancel,
  };
}
