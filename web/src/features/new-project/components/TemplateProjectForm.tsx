import { useEffect, useState } from "react";
import { useProjectReuse, LocalFolderField } from "@/features/projects";
import { useTranslate } from "@/platform/i18n/locale";
import { Input, Label, OptionSelect } from "@/ui/kit";
import { keptTemplateId, localDateText, localFolderProblem, PROJECT_NAME_MAX } from "../model/wizard";
import { useProjectCreation } from "./useProjectCreation";
import { dialogFrame, WizardForm, type CreationFormProps } from "./WizardForm";

/** A project from a saved template, its plan moved to start on the chosen date. */
export function TemplateProjectForm(props: CreationFormProps) {
  const t = useTranslate();
  const { templates, loadingTemplates, error: loadError, createFromTemplate } = useProjectReuse();
  const creation = useProjectCreation(props, {
    done: "dashboard.createdFromTemplate",
    toastFallback: "dashboard.createFailed",
    formFallback: "projects.createFailed",
  });
  const { saving, failure } = creation;
  const [templateId, setTemplateId] = useState("");
  const [name, setName] = useState("");
  const [startDate, setStartDate] = useState(localDateText);
  const [folder, setFolder] = useState("");
  const folderProblem = localFolderProblem(folder, props.desktop);

  useEffect(() => setTemplateId((current) => keptTemplateId(current, templates)), [templates]);

  const ready = !loadError && templateId !== "" && name.trim() !== "" && startDate !== "" && folderProblem === null;

  const create = () => creation.create(folder, () => createFromTemplate(templateId, name, startDate, props.gitEnabled));

  return (
    <WizardForm
      title={t("projects.templateTitle")}
      help={t("projects.templateHint")}
      submitLabel={t("projects.createProject")}
      ready={ready}
      busy={saving}
      {...dialogFrame(props)}
      onSubmit={() => void create()}
    >
      <TemplateChoice
        loading={loadingTemplates}
        loadError={loadError}
        value={templateId}
        options={templates.map((template) => ({ value: template.id, label: template.name }))}
        onChange={setTemplateId}
      />
      <div className="flex flex-col gap-2">
        <Label htmlFor="template-project-name">{t("projects.name")}</Label>
        <Input
          id="template-project-name"
          value={name}
          maxLength={PROJECT_NAME_MAX}
          placeholder={t("projects.namePlaceholder")}
          onChange={(event) => setName(event.target.value)}
        />
      </div>
      <div className="flex flex-col gap-2">
        <Label htmlFor="template-project-start">{t("projects.startDate")}</Label>
        <Input
          id="template-project-start"
          type="date"
          value={startDate}
          onChange={(event) => setStartDate(event.target.value)}
        />
      </div>
      {props.desktop ? (
        <LocalFolderField
          required
          id="template-project-folder"
          value={folder}
          problem={folderProblem}
          disabled={saving}
          onChange={setFolder}
        />
      ) : null}
      {failure ? (
        <p role="alert" className="text-sm text-destructive">
          {failure}
        </p>
      ) : null}
    </WizardForm>
  );
}

interface TemplateChoiceProps {
  loading: boolean;
  loadError: string | null;
  value: string;
  options: { value: string; label: string }[];
  onChange(templateId: string): void;
}

function TemplateChoice({ loading, loadError, value, options, onChange }: TemplateChoiceProps) {
  const t = useTranslate();
  if (loading) return <p className="text-sm text-muted-foreground">{t("projects.loadingTemplates")}</p>;
  if (loadError)
    return (
      <p role="alert" className="text-sm text-destructive">
        {loadError}
      </p>
    );
  if (!options.length) return <p className="text-sm text-muted-foreground">{t("projects.noTemplates")}</p>;
  return (
    <div className="flex flex-col gap-2">
      <Label htmlFor="template-project-template">{t("projects.template")}</Label>
      <OptionSelect id="template-project-template" value={value} onValueChange={onChange} options={options} />
    </div>
  );
}
