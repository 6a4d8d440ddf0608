-- A project member's task rules hold on every road that moves a task or
-- merges its branch, not only in the procedures the board calls; and the
-- file-name part of an attachment's object name can never read as a folder.

-- Attachments ---------------------------------------------------------------------------

-- The object name of an attachment: account / project / task / attachment /
-- the file name with every run of characters other than letters, digits,
-- ".", "_" and "-" made one "_" (after decomposing accents), every run of two
-- or more dots made "_", at most 249 characters, "file" when nothing but
-- dots is left. The web UI builds the same name before it uploads.
create or replace function private.attachment_path(p_task public.tasks, p_attachment_id uuid, p_file_name text)
returns text
language sql immutable
as $$
  select concat_ws('/', p_task.account_id, p_task.project_id, p_task.id, p_attachment_id,
                   case when safe ~ '^\.*$' then 'file' else safe end)
  from (select left(regexp_replace(regexp_replace(normalize(btrim(coalesce(p_file_name, '')), NFD),
                                                  '[^A-Za-z0-9._-]+', '_', 'g'),
                                   '\.{2,}', '_', 'g'), 249) as safe) as name
$$;

-- Replacing an attachment may write over its own object (same file name):
-- the uploader of the stored object, within a project the caller reaches.
drop policy project_files_update on storage.objects;
create policy project_files_update on storage.objects for update to authenticated
  using (bucket_id in ('project-documents', 'task-attachments') and owner = auth.uid()
         and storage.reaches_project((storage.foldername(name))[1], (storage.foldername(name))[2]));

-- Column moves ---------------------------------------------------------------------------

-- A board state written straight through the REST interface (not by a
-- procedure, which checks on its own) may put a task only into a column the
-- caller may move tasks into. Rows the caller may not write at all are the
-- row policy's to refuse.
create function private.check_direct_board_move() returns trigger
language plpgsql security definer set search_path = ''
as $$
declare
  previous_column text;
begin
  if not private.can_write_task(new.task_id) then
    return new;  -- the row policy refuses it
  end if;
  if tg_op = 'UPDATE' then
    previous_column := old.column_id;
  else
    select status into previous_column from public.tasks where id = new.task_id;
  end if;
  if new.column_id is distinct from previous_column then
    perform private.require_task_column(new.project_id, new.column_id);
  end if;
  return new;
end
$$;

create trigger task_board_states_direct_move before insert or update of column_id on public.task_board_states
  for each row when (current_user = 'authenticated') execute function private.check_direct_board_move();

-- Merges ------------------------------------------------------------------------------------

-- Whether the caller may merge into the branch: project managers always;
-- into the project's primary branch a member only unless can_merge_primary
-- is false; other branches are not restricted.
create function private.may_merge_into(p_project_id uuid, p_target_branch text) returns boolean
language sql stable security definer set search_path = ''
as $$
  select private.can_manage_project(p_project_id)
      or regexp_replace(btrim(coalesce(p_target_branch, '')), '^(refs/heads/|origin/)', '')
         is distinct from (select git_primary_branch from public.projects where id = p_project_id)
      or coalesce((select m.can_merge_primary from public.project_members m
                   where m.project_id = p_project_id and m.user_id = auth.uid()), true)
$$;

create function private.require_merge_into(p_project_id uuid, p_target_branch text) returns void
language plpgsql stable security definer set search_path = ''
as $$
begin
  if not private.may_merge_into(p_project_id, p_target_branch) then
    raise exception 'Non sei autorizzato a fare merge nel branch principale.' using errcode = '42501';
  end if;
end
$$;

-- The merge step asks before it merges; the record and the delegated
-- request below refuse on their own as well.
create function public.check_project_merge_permission(p_project_id uuid, p_target_branch text) returns void
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_project(p_project_id, 'write');
  perform private.require_merge_into(p_project_id, p_target_branch);
end
$$;

create or replace function public.record_task_git_merge(p_account_id uuid, p_task_id uuid, p_branch text,
                                                        p_target_branch text, p_source_commit text,
                                                        p_target_commit text, p_expected_head_commit text,
                                                        p_finalize boolean)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id);
begin
  if task.git_head_commit is distinct from p_expected_head_commit then
    raise exception 'Il branch del task è cambiato. Ricarica e riprova.' using errcode = 'TK014';
  end if;
  if not private.is_valid_branch_name(p_target_branch) then
    raise exception 'Dati del task non validi: p_target_branch.' using errcode = 'TK002';
  end if;
  perform private.require_merge_into(task.project_id, p_target_branch);
  update public.tasks set git_head_commit = coalesce(p_source_commit, git_head_commit),
    git_branch = coalesce(p_branch, git_branch),
    git_merged_at = case when coalesce(p_finalize, false) then now() else git_merged_at end
  where id = task.id;
  update public.task_git_links set target_branch = p_target_branch, target_commit = p_target_commit,
    head_commit = coalesce(p_source_commit, head_commit),
    merged_at = case when coalesce(p_finalize, false) then now() else merged_at end
  where task_id = task.id;
end
$$;

-- A merge delegated to another member's computer carries the requester's
-- rights: the column must be one the requester may move into, and a merge
-- into the primary branch (named, or the default when none is named) needs
-- the requester's merge right.
create or replace function public.request_desktop_merge(
  p_task_id uuid, p_runner_id uuid, p_column text, p_merge_target_branch text, p_merge_delete_source boolean
) returns public.desktop_merge_requests
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_task_id, 'write');
  runner public.desktop_runners := private.require_usable_runner(p_runner_id, task.account_id, task.project_id);
  settings jsonb := private.merge_settings(p_merge_target_branch, p_merge_delete_source);
  request public.desktop_merge_requests;
begin
  if coalesce(btrim(p_column), '') = '' then
    raise exception using message = 'Colonna di destinazione mancante.', errcode = 'AG015';
  end if;
  perform private.require_column_move(task.project_id, p_column);
  perform private.require_merge_into(task.project_id,
    coalesce(settings ->> 'merge_target_branch',
             (select git_primary_branch from public.projects where id = task.project_id)));
  insert into public.desktop_merge_requests
    (account_id, runner_id, runner_user_id, requested_by, task_id, "column", merge_target_branch, merge_delete_source)
  values (task.account_id, runner.id, runner.user_id, auth.uid(), p_task_id, btrim(p_column),
          settings ->> 'merge_target_branch', (settings ->> 'merge_delete_source')::boolean)
  returning * into request;
  return request;
end
$$;

revoke execute on function private.check_direct_board_move(), private.may_merge_into(uuid, text),
  private.require_merge_into(uuid, text) from public;
revoke execute on function public.check_project_merge_permission(uuid, text) from public, anon;
grant execute on function public.check_project_merge_permission(uuid, text) to authenticated, service_role;
