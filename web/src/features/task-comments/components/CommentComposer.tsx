import { useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { COMMENT_PHOTO_ACCEPT, commentPhotoRefusal } from "@/features/tasks";
import { toast } from "@/features/toasts";
import type { Mentionable } from "../model/mentionSuggestions";
import { MentionTextarea } from "./MentionTextarea";

const MAX_LENGTH = 5000;

interface CommentComposerProps {
  members: Mentionable[];
  authorId: string | null;
  sending: boolean;
  onSubmit(text: string, photos: File[]): Promise<void>;
}

/** The text area with @ suggestions among the project's members, photos, and the submit button. */
export function CommentComposer({ members, authorId, sending, onSubmit }: CommentComposerProps) {
  const t = useTranslate();
  const [text, setText] = useState("");
  const [photos, setPhotos] = useState<File[]>([]);
  /** Photos join the comment; any other file is refused at once, with the reason. */
  const addPhotos = (files: readonly File[]) => {
    const refused = files.map(commentPhotoRefusal).find((refusal) => refusal !== null);
    if (refused) toast.error(t(refused.key, refused.params));
    const accepted = files.filter((file) => commentPhotoRefusal(file) === null);
    if (accepted.length > 0) setPhotos((current) => [...current, ...accepted]);
  };
  const submit = async () => {
    try {
      await onSubmit(text, photos);
      setText("");
      setPhotos([]);
    } catch {
      // the panel shows the error; the text stays for another try
    }
  };

  return (
    // Photos dropped on the composer or pasted into its text join the comment.
    <div
      className="flex flex-col gap-2"
      data-testid="comment-composer"
      onDragOver={(event) => {
        if (event.dataTransfer.types.includes("Files")) event.preventDefault();
      }}
      onDrop={(event) => {
        if (event.dataTransfer.files.length === 0) return;
        event.preventDefault();
        addPhotos(Array.from(event.dataTransfer.files));
      }}
    >
      <MentionTextarea
        value={text}
        onChange={setText}
        members={members}
        authorId={authorId}
        placeholder={t("tasks.writeCommentPlaceholder")}
        maxLength={MAX_LENGTH}
        onPasteFiles={addPhotos}
      />
      <div className="flex items-center gap-2">
        <label className="cursor-pointer text-xs text-muted-foreground">
          {t("tasks.attachPhoto")}
          <input
            type="file"
            hidden
            multiple
            accept={COMMENT_PHOTO_ACCEPT}
            onChange={(event) => {
              addPhotos(Array.from(event.target.files ?? []));
              event.target.value = "";
            }}
          />
        </label>
        {photos.length > 0 ? <span className="text-xs">{photos.map((photo) => photo.name).join(", ")}</span> : null}
        <Button
          type="button"
          size="sm"
          className="ml-auto"
          disabled={sending || (text.trim() === "" && photos.length === 0)}
          onClick={() => void submit()}
        >
          {t("tasks.comment")}
        </Button>
      </div>
    </div>
  );
}
