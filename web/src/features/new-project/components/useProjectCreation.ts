import { useState } from "react";
import { useNavigate } from "react-router";
import { projectPagePath } from "@/features/projects";
import { useProjectLocalPaths } from "@/features/projects-store";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { failureText, prepareProjectFolder } from "../model/projectFolder";
import type { CreationFormProps } from "./WizardForm";

export interface CreationTexts {
  /** The toast once the project exists. */
  done: string;
  /** The toast's and the form's texts when the failure brings none of its own. */
  toastFallback: string;
  formFallback: string;
}

/**
 * The creation sequence the template and CSV forms share: the folder made a
 * repository when git is on (a refusal ends it without a message), the
 * project created, its folder remembered, then the project page.
 */
export function useProjectCreation(props: CreationFormProps, texts: CreationTexts) {
  const t = useTranslate();
  const navigate = useNavigate();
  const { setPath } = useProjectLocalPaths();
  const [failure, setFailure] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const create = async (folder: string, createProject: () => Promise<{ id: string }>) => {
    setSaving(true);
    setFailure(null);
    try {
      if (!(await prepareProjectFolder(folder, props.gitEnabled))) return;
      const project = await createProject();
      if (props.desktop) setPath(project.id, folder);
      toast.success(t(texts.done));
      props.onCreated();
      navigate(projectPagePath(project.id));
    } catch (caught) {
      toast.error(failureText(caught, t(texts.toastFallback)));
      setFailure(failureText(caught, t(texts.formFallback)));
    } finally {
      setSaving(false);
    }
  };
  return { saving, failure, create };
}
