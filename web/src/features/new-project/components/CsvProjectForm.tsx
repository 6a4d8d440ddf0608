import { useEffect, useRef, useState, type DragEvent } from "react";
import { Download } from "lucide-react";
import {
  csvTextBlob,
  sampleProjectCsv,
  SAMPLE_PROJECT_CSV_NAME,
  type ProjectCsvParse,
  useProjectReuse,
  LocalFolderField,
} from "@/features/projects";
import { useAccountColumns } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { downloadBlob } from "@/platform/shell/downloadBlob";
import { Button, Input, Label } from "@/ui/kit";
import { CSV_PREVIEW_LIMIT, csvImportReady, readProjectCsvFile, type CsvFileRead } from "../model/csvFile";
import { localFolderProblem, PROJECT_NAME_MAX } from "../model/wizard";
import { useProjectCreation } from "./useProjectCreation";
import { dialogFrame, WizardForm, type CreationFormProps } from "./WizardForm";

/** The latest chosen file's read; a newer choice, or closing the form, drops an older read. */
function useCsvFileRead() {
  const [read, setRead] = useState<CsvFileRead | null>(null);
  const [reading, setReading] = useState(false);
  const latest = useRef(0);
  useEffect(
    () => () => {
      latest.current++;
    },
    [],
  );
  const choose = async (file: File) => {
    const mine = ++latest.current;
    setRead(null);
    setReading(true);
    const result = await readProjectCsvFile(file).catch(() => ({ problem: "projects.readFileFailed" }));
    if (mine !== latest.current) return;
    setRead(result);
    setReading(false);
  };
  return { read, reading, choose };
}

/** A project imported from a CSV file of phases, tasks and dependencies. */
export function CsvProjectForm(props: CreationFormProps) {
  const t = useTranslate();
  const { importProject } = useProjectReuse({ loadTemplates: false });
  const creation = useProjectCreation(props, {
    done: "dashboard.imported",
    toastFallback: "dashboard.importFailed",
    formFallback: "projects.importFailed",
  });
  const { saving, failure } = creation;
  const { read, reading, choose } = useCsvFileRead();
  const [name, setName] = useState("");
  const [folder, setFolder] = useState("");
  const folderProblem = localFolderProblem(folder, props.desktop);
  const ready = name.trim() !== "" && folderProblem === null && !reading && csvImportReady(read);

  const create = async () => {
    if (csvImportReady(read))
      await creation.create(folder, () => importProject(name, read.parse.rows, props.gitEnabled));
  };

  return (
    <WizardForm
      title={t("projects.csvTitle")}
      help={t("projects.csvHelp")}
      submitLabel={t("projects.importProject")}
      ready={ready}
      busy={saving}
      {...dialogFrame(props)}
      onSubmit={() => void create()}
    >
      <SampleCsvButton />
      <div className="flex flex-col gap-2">
        <Label htmlFor="csv-project-name">{t("projects.name")}</Label>
        <Input
          id="csv-project-name"
          value={name}
          maxLength={PROJECT_NAME_MAX}
          placeholder={t("projects.namePlaceholder")}
          onChange={(event) => setName(event.target.value)}
        />
      </div>
      <CsvFileField disabled={saving} onChoose={(file) => void choose(file)} />
      {reading ? <p className="text-sm text-muted-foreground">{t("projects.readingFile")}</p> : null}
      {read && "problem" in read ? (
        <p role="alert" className="text-sm text-destructive">
          {read.translated ? read.problem : t(read.problem)}
        </p>
      ) : null}
      {read && "parse" in read ? <CsvPreview parse={read.parse} /> : null}
      {props.desktop ? (
        <LocalFolderField
          required
          id="csv-project-folder"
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

function SampleCsvButton() {
  const t = useTranslate();
  const { defs } = useAccountColumns();
  const download = async () => {
    const sample = sampleProjectCsv(defs.map((column) => ({ id: column.id, agentRole: column.agentRole })));
    if (sample === null) {
      toast.error(t("projectCsv.noColumns"));
      return;
    }
    const ended = await downloadBlob(csvTextBlob(sample), SAMPLE_PROJECT_CSV_NAME);
    if (ended.outcome === "failed") toast.error(ended.message);
  };
  return (
    <Button
      type="button"
      variant="outline"
      className="self-start"
      disabled={defs.length === 0}
      onClick={() => void download()}
    >
      <Download aria-hidden className="size-4" />
      {t("projects.downloadSampleCsv")}
    </Button>
  );
}

function CsvFileField({ disabled, onChoose }: { disabled: boolean; onChoose(file: File): void }) {
  const t = useTranslate();
  const [dragging, setDragging] = useState(false);
  const drop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    const file = event.dataTransfer.files[0];
    if (file && !disabled) onChoose(file);
  };
  return (
    <div
      className={`flex flex-col gap-2 rounded-lg border border-dashed p-3 ${dragging ? "border-primary bg-accent" : ""}`}
      onDragOver={(event) => {
        event.preventDefault();
        setDragging(true);
      }}
      onDragLeave={() => setDragging(false)}
      onDrop={drop}
    >
      <Label htmlFor="csv-project-file">{t("projects.csvFile")}</Label>
      <Input
        id="csv-project-file"
        type="file"
        accept=".csv,text/csv"
        disabled={disabled}
        onChange={(event) => {
          const file = event.target.files?.[0];
          if (file) onChoose(file);
        }}
      />
      <p className="text-xs text-muted-foreground">{t("projects.csvDropHint")}</p>
    </div>
  );
}

function CsvPreview({ parse }: { parse: ProjectCsvParse }) {
  const t = useTranslate();
  const count = parse.rows.length;
  return (
    <div className="flex flex-col gap-2" data-testid="csv-preview">
      <p className="text-sm">
        {t(count > CSV_PREVIEW_LIMIT ? "projects.rowsReadFirst" : "projects.rowsRead", {
          count,
          limit: CSV_PREVIEW_LIMIT,
        })}
      </p>
      {parse.errors.length ? (
        <ul role="alert" className="max-h-40 overflow-auto text-sm text-destructive">
          {parse.errors.slice(0, CSV_PREVIEW_LIMIT).map((error, index) => (
            <li key={index}>{t("projects.rowProblem", { row: error.row, message: error.message })}</li>
          ))}
        </ul>
      ) : null}
      {count ? (
        <div className="max-h-64 overflow-auto rounded-md border">
          <table className="w-full text-left text-xs">
            <thead className="bg-muted">
              <tr>
                <th className="p-2">{t("projects.csvExternalId")}</th>
                <th className="p-2">{t("projects.name")}</th>
                <th className="p-2">{t("projects.csvDates")}</th>
                <th className="p-2">{t("projects.csvStatus")}</th>
                <th className="p-2">{t("projects.csvAssignees")}</th>
              </tr>
            </thead>
            <tbody>
              {parse.rows.slice(0, CSV_PREVIEW_LIMIT).map((row, index) => (
                <tr key={index} className="border-t">
                  <td className="p-2">{row.external_id}</td>
                  <td className="p-2">{row.name}</td>
                  <td className="p-2 whitespace-nowrap">{`${row.start_date} – ${row.end_date}`}</td>
                  <td className="p-2">{row.status}</td>
                  <td className="p-2">{row.assignee_emails.join(", ") || "—"}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ) : null}
    </div>
  );
}
