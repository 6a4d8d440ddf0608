import { useState } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { projectPagePath, LocalFolderField } from "@/features/projects";
import { useProjectLocalPaths, useProjects } from "@/features/projects-store";
import {
  buildAnalysisSources,
  convertProjectDocument,
  downloadProjectResource,
  draftAnalysisDocument,
  RESOURCE_ACCEPT,
  uploadProjectResources,
  validateResourceFile,
} from "@/features/project-resources";
import { toast } from "@/features/toasts";
import { callOfficeRpc } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { Input, Label, Textarea } from "@/ui/kit";
import { failureText, prepareProjectFolder } from "../model/projectFolder";
import {
  analysisFiles,
  ANALYSIS_DESCRIPTION_MAX,
  localFolderProblem,
  PROJECT_NAME_MAX,
  type AnalysisFields,
} from "../model/wizard";
import { dialogFrame, WizardForm, type CreationFormProps } from "./WizardForm";

/**
 * The project's files become its resources (in the order chosen) and, with
 * the text, the sources of its draft analysis; the pictures of its documents
 * become resources under them.
 */
async function prepareDraftAnalysis(accountId: string, projectId: string, files: File[], text: string) {
  const items = files.map((file) => ({ id: crypto.randomUUID(), blob: file, filename: file.name }));
  const registered = await uploadProjectResources({ accountId, projectId, items });
  const resources = items.flatMap((item) => registered.filter((resource) => resource.id === item.id));
  const sources = await buildAnalysisSources({
    resources,
    text,
    filename: translate("projectAnalysis.defaultFilename"),
    read: downloadProjectResource,
    convert: convertProjectDocument,
    uploadImages: (images) => uploadProjectResources({ accountId, projectId, items: images }),
  });
  await callOfficeRpc("save_project_analysis", {
    p_account_id: accountId,
    p_project_id: projectId,
    p_document: draftAnalysisDocument(sources),
    p_expected_revision: 0,
  });
}

export interface AnalysisProjectFormProps extends CreationFormProps {
  fields: AnalysisFields;
  onFieldsChange(fields: AnalysisFields): void;
}

/** A project from an analysis (desktop application): its documents and text become the draft analysis. */
export function AnalysisProjectForm(props: AnalysisProjectFormProps) {
  const t = useTranslate();
  const navigate = useNavigate();
  const { currentAccount } = useAuth();
  const { createProject } = useProjects();
  const { setPath } = useProjectLocalPaths();
  const [files, setFiles] = useState<File[]>(analysisFiles.read);
  const [folder, setFolder] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const { fields } = props;
  const set = (change: Partial<AnalysisFields>) => props.onFieldsChange({ ...fields, ...change });
  const hasDocument = fields.pastedText.trim() !== "" || files.length > 0;
  const folderProblem = localFolderProblem(folder, props.desktop);
  const ready = fields.projectName.trim() !== "" && hasDocument && folderProblem === null;

  const choose = (chosen: File[]) => {
    const refused = chosen.map(validateResourceFile).find((message) => message !== null);
    if (refused) return setProblem(refused);
    setProblem(null);
    const next = [...files, ...chosen];
    setFiles(next);
    analysisFiles.keep(next);
  };

  const create = async () => {
    if (!currentAccount) return void toast.error(t("errors.sessionExpired"));
    setSaving(true);
    let project: { id: string };
    try {
      if (!(await prepareProjectFolder(folder, props.gitEnabled))) return;
      const description = fields.description.trim() || undefined;
      project = await createProject(fields.projectName.trim(), undefined, description, props.gitEnabled);
      setPath(project.id, folder);
    } catch (caught) {
      toast.error(failureText(caught, t("dashboard.createFailed")));
      return;
    } finally {
      setSaving(false);
    }
    try {
      await prepareDraftAnalysis(currentAccount.id, project.id, files, fields.pastedText);
      toast.success(t("dashboard.created"));
    } catch (caught) {
      const reason = failureText(caught, t("projectAnalysis.readFailed"));
      toast.error(t("projectResources.createdWithoutAnalysis", { reason }));
    }
    analysisFiles.clear();
    props.onCreated();
    navigate(`${projectPagePath(project.id)}/analysis`);
  };

  const submit = () => {
    if (!hasDocument) return setProblem(t("projects.needDocument"));
    void create();
  };

  return (
    <WizardForm
      title={t("projects.analysisTitle")}
      help={t("projects.analysisHelp")}
      submitLabel={t("projects.createProject")}
      ready={ready}
      busy={saving}
      {...dialogFrame(props)}
      onSubmit={submit}
    >
      <div className="flex flex-col gap-2">
        <Label htmlFor="analysis-project-name">{t("projects.name")}</Label>
        <Input
          id="analysis-project-name"
          value={fields.projectName}
          maxLength={PROJECT_NAME_MAX}
          placeholder={t("projects.namePlaceholder")}
          onChange={(event) => set({ projectName: event.target.value })}
        />
      </div>
      <div className="flex flex-col gap-2">
        <Label htmlFor="analysis-project-description">{t("projects.descriptionOptional")}</Label>
        <Textarea
          id="analysis-project-description"
          rows={3}
          value={fields.description}
          maxLength={ANALYSIS_DESCRIPTION_MAX}
          onChange={(event) => set({ description: event.target.value })}
        />
      </div>
      <LocalFolderField
        required
        id="analysis-project-folder"
        value={folder}
        problem={folderProblem}
        disabled={saving}
        onChange={setFolder}
      />
      <div className="flex flex-col gap-2">
        <Label htmlFor="analysis-project-files">{t("projects.analysisFiles")}</Label>
        <Input
          id="analysis-project-files"
          type="file"
          multiple
          accept={RESOURCE_ACCEPT}
          disabled={saving}
          onChange={(event) => {
            choose(Array.from(event.target.files ?? []));
            event.target.value = "";
          }}
        />
        {files.length ? (
          <ul className="text-xs text-muted-foreground">
            {files.map((file, index) => (
              <li key={index}>{file.name}</li>
            ))}
          </ul>
        ) : null}
      </div>
      <div className="flex flex-col gap-2">
        <Label htmlFor="analysis-project-text">{t("projects.analysisText")}</Label>
        <Textarea
          id="analysis-project-text"
          rows={6}
          value={fields.pastedText}
          onChange={(event) => set({ pastedText: event.target.value })}
        />
      </div>
      {problem ? (
        <p role="alert" className="text-sm text-destructive">
          {problem}
        </p>
      ) : null}
    </WizardForm>
  );
}
