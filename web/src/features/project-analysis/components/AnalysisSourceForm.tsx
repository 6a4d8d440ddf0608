import { useState } from "react";
import {
  buildAnalysisSources,
  convertProjectDocument,
  downloadProjectResource,
  RESOURCE_ACCEPT,
  uploadProjectResources,
  validateResourceFile,
} from "@/features/project-resources";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { Button, Textarea } from "@/ui/kit";
import type { AnalysisSource } from "../model/analysisDocument";

/**
 * The sources of a project's files and text: the files become the project's
 * resources, PDF and Word documents are turned into text by the backend and
 * their pictures into resources under them, and text files are read as they are.
 */
async function sourcesOf(accountId: string, projectId: string, files: File[], text: string) {
  const items = files.map((file) => ({ id: crypto.randomUUID(), blob: file, filename: file.name }));
  const registered = await uploadProjectResources({ accountId, projectId, items });
  const resources = items.flatMap((item) => registered.filter((resource) => resource.id === item.id));
  return buildAnalysisSources({
    resources,
    text,
    filename: translate("projectAnalysis.defaultFilename"),
    read: downloadProjectResource,
    convert: convertProjectDocument,
    uploadImages: (images) => uploadProjectResources({ accountId, projectId, items: images }),
  });
}

/** The first sources of an analysis: files and a written text, saved as its draft. */
export function AnalysisSourceForm({
  accountId,
  projectId,
  busy,
  onSave,
}: {
  accountId: string;
  projectId: string;
  busy: boolean;
  onSave(sources: AnalysisSource[]): Promise<void>;
}) {
  const t = useTranslate();
  const [text, setText] = useState("");
  const [files, setFiles] = useState<File[]>([]);
  const [problem, setProblem] = useState<string | null>(null);
  const [reading, setReading] = useState(false);
  const choose = (chosen: File[]) => {
    const refused = chosen.map(validateResourceFile).find((message) => message !== null);
    setProblem(refused ?? null);
    const fresh = chosen.filter(
      (file) =>
        validateResourceFile(file) === null &&
        !files.some(
          (kept) => kept.name === file.name && kept.size === file.size && kept.lastModified === file.lastModified,
        ),
    );
    setFiles([...files, ...fresh]);
  };
  const submit = async () => {
    setReading(true);
    setProblem(null);
    try {
      await onSave(await sourcesOf(accountId, projectId, files, text));
    } catch (failure) {
      setProblem(failure instanceof Error && failure.message ? failure.message : t("projectAnalysis.readFailed"));
    } finally {
      setReading(false);
    }
  };
  const disabled = busy || reading;
  return (
    <form
      className="space-y-2"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <label className="block text-sm font-medium">
        {t("projectAnalysis.sourceFiles")}
        <input
          type="file"
          multiple
          accept={RESOURCE_ACCEPT}
          disabled={disabled}
          className="mt-1 block text-sm"
          onChange={(event) => {
            choose([...(event.target.files ?? [])]);
            event.target.value = "";
          }}
        />
      </label>
      {files.length ? (
        <ul className="space-y-1 text-sm" aria-label={t("projectAnalysis.sourceFiles")}>
          {files.map((file) => (
            <li key={`${file.name}:${file.size}:${file.lastModified}`} className="flex items-center gap-2">
              <span>{file.name}</span>
              <Button
                type="button"
                variant="outline"
                disabled={disabled}
                onClick={() => setFiles(files.filter((kept) => kept !== file))}
              >
                {t("projectAnalysis.removeFile")}
              </Button>
            </li>
          ))}
        </ul>
      ) : null}
      <label htmlFor="analysis-source-text" className="text-sm font-medium">
        {t("projectAnalysis.sourceText")}
      </label>
      <Textarea
        id="analysis-source-text"
        rows={files.length ? 5 : 8}
        maxLength={500_000}
        value={text}
        disabled={disabled}
        onChange={(event) => setText(event.target.value)}
      />
      {problem ? (
        <p role="alert" className="text-sm text-destructive">
          {problem}
        </p>
      ) : null}
      <Button type="submit" disabled={disabled || (!text.trim() && !files.length)}>
        {t("projectAnalysis.save")}
      </Button>
    </form>
  );
}
