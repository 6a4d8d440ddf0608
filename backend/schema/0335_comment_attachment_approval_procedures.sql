-- Remote procedures of task comments, attachments, approvals, review
-- checklists and the account's board columns. Error codes: 0300 and 0310
-- (TC004 also answers "Il file caricato non è stato trovato." when the
-- upload a registration names is not in the bucket).

-- Comments ------------------------------------------------------------------------

-- The task of the account and project, checked for commenting.
create function private.require_commentable_task(p_account_id uuid, p_project_id uuid, p_task_id uuid)
returns public.tasks
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id, 'read');
begin
  if task.project_id is distinct from p_project_id then
    raise exception 'Task non trovato.' using errcode = 'TK001';
  end if;
  if not private.has_account_permission(task.account_id, 'chat.write') then
    raise exception 'Non hai il permesso di commentare i task.' using errcode = '42501';
  end if;
  return task;
end
$$;

-- A comment's text: trimmed, at most 20000 characters; blank (once
-- zero-width spaces are removed) only as the single zero-width space of a
-- comment that carries photos.
create function private.checked_comment_text(p_content text) returns text
language plpgsql immutable
as $$
declare
  content text := btrim(coalesce(p_content, ''));
begin
  if content <> U&'\200B' and btrim(replace(content, U&'\200B', '')) = '' then
    raise exception 'Il commento è vuoto.' using errcode = 'TC002';
  end if;
  if length(content) > 20000 then
    raise exception 'Il commento è troppo lungo.' using errcode = 'TC002';
  end if;
  return content;
end
$$;

-- Replaces a comment's mentions and tells the newly mentioned.
create function private.replace_comment_mentions(p_task public.tasks, p_comment_id uuid, p_user_ids uuid[]) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  wanted uuid[] := private.mentioned_members(p_task.project_id, p_user_ids);
begin
  delete from public.task_comment_mentions where comment_id = p_comment_id and user_id <> all (wanted);
  with added as (
    insert into public.task_comment_mentions (comment_id, user_id) select p_comment_id, u from unnest(wanted) u
    on conflict (comment_id, user_id) do nothing
    returning user_id
  )
  insert into public.notifications (account_id, recipient_user_id, type, entity_type, entity_id, project_id, task_id,
                                    comment_id, title)
  select p_task.account_id, user_id, 'task_mention', 'task_comment', p_comment_id, p_task.project_id, p_task.id,
         p_comment_id, p_task.name
  from added;
end
$$;

create function public.save_task_comment(p_account_id uuid, p_project_id uuid, p_task_id uuid, p_content text,
                                         p_mention_user_ids uuid[], p_comment_id uuid default null)
returns public.task_comments
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_commentable_task(p_account_id, p_project_id, p_task_id);
  comment_text text := private.checked_comment_text(p_content);
  saved public.task_comments;
begin
  if p_comment_id is null then
    insert into public.task_comments (account_id, project_id, task_id, author_user_id, content)
    values (task.account_id, task.project_id, task.id, auth.uid(), comment_text)
    returning * into saved;
  else
    select * into saved from public.task_comments
    where id = p_comment_id and task_id = task.id and deleted_at is null for update;
    if not found then
      raise exception 'Commento non trovato.' using errcode = 'TC001';
    end if;
    if saved.author_user_id is distinct from auth.uid() or saved.author_agent_id is not null then
      raise exception 'Puoi modificare o eliminare solo i tuoi commenti.' using errcode = 'TC003';
    end if;
    update public.task_comments set content = comment_text where id = saved.id returning * into saved;
  end if;
  perform private.replace_comment_mentions(task, saved.id, p_mention_user_ids);
  return saved;
end
$$;

-- An agent's comment, written by the member whose computer runs the agent.
create function public.save_agent_task_comment(p_account_id uuid, p_project_id uuid, p_task_id uuid, p_content text,
                                               p_agent_id uuid, p_metadata jsonb default null)
returns public.task_comments
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_commentable_task(p_account_id, p_project_id, p_task_id);
  comment_text text := private.checked_comment_text(p_content);
  agent_found boolean := true;
  saved public.task_comments;
begin
  if p_agent_id is null then
    raise exception 'Agente non trovato.' using errcode = 'TK005';
  end if;
  if to_regclass('public.agents') is not null then
    execute 'select exists (select 1 from public.agents where id = $1 and account_id = $2)'
      into agent_found using p_agent_id, task.account_id;
  end if;
  if not agent_found then
    raise exception 'Agente non trovato.' using errcode = 'TK005';
  end if;
  if p_metadata is not null and jsonb_typeof(p_metadata) <> 'object' then
    raise exception 'Dati non validi: p_metadata.' using errcode = 'PJ008';
  end if;
  insert into public.task_comments (account_id, project_id, task_id, author_user_id, author_agent_id, content, metadata)
  values (task.account_id, task.project_id, task.id, auth.uid(), p_agent_id, comment_text, p_metadata)
  returning * into saved;
  return saved;
end
$$;

-- The author (or a project manager) removes a comment and its photos.
create function public.delete_task_comment(p_account_id uuid, p_project_id uuid, p_task_id uuid, p_comment_id uuid)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_commentable_task(p_account_id, p_project_id, p_task_id);
  comment public.task_comments;
begin
  select * into comment from public.task_comments
  where id = p_comment_id and task_id = task.id and deleted_at is null for update;
  if not found then
    raise exception 'Commento non trovato.' using errcode = 'TC001';
  end if;
  if comment.author_user_id is distinct from auth.uid() and not private.can_manage_project(task.project_id) then
    raise exception 'Puoi modificare o eliminare solo i tuoi commenti.' using errcode = 'TC003';
  end if;
  update public.task_comments set deleted_at = now() where id = comment.id;
  update public.task_attachments set deleted_at = now() where comment_id = comment.id and deleted_at is null;
end
$$;

-- Attachments -------------------------------------------------------------------------

create function private.attachment_types() returns text[]
language sql immutable
as $$
  select array['image/jpeg', 'image/png', 'image/gif', 'image/webp', 'image/heic', 'image/heif', 'application/pdf',
    'application/msword', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
    'application/vnd.ms-excel', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
    'application/vnd.ms-powerpoint', 'application/vnd.openxmlformats-officedocument.presentationml.presentation',
    'text/plain', 'text/html', 'text/csv']
$$;

-- The object name of an attachment: account / project / task / attachment /
-- the file name with every character but letters, digits, ".", "_" and "-"
-- made "_" (after decomposing accents), at most 249 characters.
create function private.attachment_path(p_task public.tasks, p_attachment_id uuid, p_file_name text) returns text
language sql immutable
as $$
  select concat_ws('/', p_task.account_id, p_task.project_id, p_task.id, p_attachment_id,
                   left(regexp_replace(normalize(btrim(coalesce(p_file_name, '')), NFD), '[^A-Za-z0-9._-]', '_', 'g'), 249))
$$;

-- The file is of an accepted type and size, was uploaded to its path, and
-- the task and comment have room for it.
create function private.check_attachment_file(p_task public.tasks, p_path text, p_file_name text,
                                              p_content_type text, p_byte_size bigint, p_comment_id uuid,
                                              p_replacing uuid)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
begin
  if length(btrim(coalesce(p_file_name, ''))) not between 1 and 255 then
    raise exception 'Dati non validi: p_file_name.' using errcode = 'PJ008';
  end if;
  if coalesce(p_byte_size, 0) <= 0 then
    raise exception 'Il file è vuoto.' using errcode = 'TC007';
  end if;
  if p_byte_size > 10485760 then
    raise exception 'Il file supera il limite di 10 MB.' using errcode = 'TC007';
  end if;
  if p_content_type is null or lower(p_content_type) <> all (private.attachment_types()) then
    raise exception 'Tipo di file non supportato.' using errcode = 'TC007';
  end if;
  if p_comment_id is not null then
    if lower(p_content_type) not like 'image/%' then
      raise exception 'Nei commenti puoi allegare solo foto.' using errcode = 'TC006';
    end if;
    if (select count(*) from public.task_attachments where comment_id = p_comment_id and deleted_at is null
        and id is distinct from p_replacing) >= 8 then
      raise exception 'Un commento può avere al massimo 8 foto.' using errcode = 'TC006';
    end if;
  elsif (select count(*) from public.task_attachments where task_id = p_task.id and comment_id is null
         and deleted_at is null and id is distinct from p_replacing) >= 20 then
    raise exception 'Un task può avere al massimo 20 allegati.' using errcode = 'TC005';
  end if;
  if not exists (select 1 from storage.objects where bucket_id = 'task-attachments' and name = p_path) then
    raise exception 'Il file caricato non è stato trovato.' using errcode = 'TC004';
  end if;
end
$$;

create function public.register_task_attachment(p_account_id uuid, p_project_id uuid, p_task_id uuid,
                                                p_attachment_id uuid, p_comment_id uuid, p_file_name text,
                                                p_content_type text, p_byte_size bigint)
returns public.task_attachments
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_commentable_task(p_account_id, p_project_id, p_task_id);
  object_path text := private.attachment_path(task, p_attachment_id, p_file_name);
  saved public.task_attachments;
begin
  if p_attachment_id is null or exists (select 1 from public.task_attachments where id = p_attachment_id) then
    raise exception 'Dati non validi: p_attachment_id.' using errcode = 'PJ008';
  end if;
  if p_comment_id is null and not private.can_write_task(task.id) then
    raise exception 'Non hai il permesso di modificare i task di questo progetto.' using errcode = '42501';
  end if;
  if p_comment_id is not null and not exists (
      select 1 from public.task_comments where id = p_comment_id and task_id = task.id and deleted_at is null
        and author_user_id = auth.uid()) then
    raise exception 'Commento non trovato.' using errcode = 'TC001';
  end if;
  perform private.check_attachment_file(task, object_path, p_file_name, p_content_type, p_byte_size, p_comment_id, null);
  insert into public.task_attachments (id, account_id, project_id, task_id, comment_id, file_name, content_type,
                                       byte_size, storage_path, uploaded_by)
  values (p_attachment_id, task.account_id, task.project_id, task.id, p_comment_id, btrim(p_file_name),
          lower(p_content_type), p_byte_size, object_path, auth.uid())
  returning * into saved;
  return saved;
end
$$;

-- The attachment, not deleted, of the task; only its uploader or a project
-- manager may change it.
create function private.require_own_attachment(p_task public.tasks, p_attachment_id uuid) returns public.task_attachments
language plpgsql volatile security definer set search_path = ''
as $$
declare
  attachment public.task_attachments;
begin
  select * into attachment from public.task_attachments
  where id = p_attachment_id and task_id = p_task.id and deleted_at is null for update;
  if not found then
    raise exception 'Allegato non trovato.' using errcode = 'TC004';
  end if;
  if attachment.uploaded_by is distinct from auth.uid() and not private.can_manage_project(p_task.project_id) then
    raise exception 'Puoi modificare o eliminare solo i tuoi allegati.' using errcode = '42501';
  end if;
  return attachment;
end
$$;

-- The new file is uploaded beside the old one (its own name in the
-- attachment's folder); the record switches to it here and the caller then
-- removes the old object, so a failure on either side loses neither file.
create function public.replace_task_attachment(p_account_id uuid, p_project_id uuid, p_task_id uuid,
                                               p_attachment_id uuid, p_file_name text, p_content_type text,
                                               p_byte_size bigint)
returns public.task_attachments
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_commentable_task(p_account_id, p_project_id, p_task_id);
  attachment public.task_attachments := private.require_own_attachment(task, p_attachment_id);
  object_path text := private.attachment_path(task, p_attachment_id, p_file_name);
begin
  perform private.check_attachment_file(task, object_path, p_file_name, p_content_type, p_byte_size, attachment.comment_id,
                                        attachment.id);
  update public.task_attachments set file_name = btrim(p_file_name), content_type = lower(p_content_type),
    byte_size = p_byte_size, storage_path = object_path
  where id = attachment.id returning * into attachment;
  return attachment;
end
$$;

create function public.delete_task_attachment(p_account_id uuid, p_project_id uuid, p_task_id uuid,
                                              p_attachment_id uuid)
returns text
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_commentable_task(p_account_id, p_project_id, p_task_id);
  attachment public.task_attachments := private.require_own_attachment(task, p_attachment_id);
begin
  update public.task_attachments set deleted_at = now() where id = attachment.id;
  return attachment.storage_path;
end
$$;

-- Approvals ------------------------------------------------------------------------------

-- Whether tasks of this creator need approval: the policy is on and the
-- creator is neither the project's owner nor exempted by their rule.
create function private.task_needs_approval(p_project_id uuid, p_creator uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select coalesce((select enabled from public.project_task_approval_policies where project_id = p_project_id), false)
     and not exists (select 1 from public.project_members
                     where project_id = p_project_id and user_id = p_creator
                       and (role = 'owner' or task_approval_required = false))
$$;

create function private.approval_policy_json(p_project_id uuid) returns jsonb
language sql stable security definer set search_path = ''
as $$
  select jsonb_build_object('enabled', coalesce(p.enabled, false), 'backlog_column', p.backlog_column,
                            'approver_ids', coalesce(to_jsonb(p.approver_ids), '[]'),
                            'required_columns', coalesce(to_jsonb(p.required_columns), '[]'),
                            'ai_reviewer_id', p.ai_reviewer_id)
  from (select 1) as one left join public.project_task_approval_policies p on p.project_id = p_project_id
$$;

create function private.approval_state_json(p_task_id uuid) returns jsonb
language sql stable security definer set search_path = ''
as $$
  select jsonb_build_object('approval_required', s.approval_required, 'version', s.version, 'status', s.status,
                            'approved_version', s.approved_version, 'approver_ids', to_jsonb(s.approver_ids),
                            'note', s.note, 'ai_review', s.ai_review, 'updated_at', s.updated_at)
  from public.task_approval_states s where s.task_id = p_task_id
$$;

create function public.get_task_approval(p_task_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(null, p_task_id, 'read');
begin
  return jsonb_build_object(
    'approval_required', coalesce((select approval_required from public.task_approval_states where task_id = task.id),
                                  private.task_needs_approval(task.project_id, task.user_id)),
    'policy', private.approval_policy_json(task.project_id),
    'state', private.approval_state_json(task.id),
    'task', jsonb_build_object('status', task.status, 'description', task.description,
                               'review_checklist', task.review_checklist, 'name', task.name),
    'project', jsonb_build_object('id', task.project_id, 'account_id', task.account_id));
end
$$;

create function public.list_task_approvals(p_task_ids uuid[]) returns setof jsonb
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_approved_user();
  if cardinality(coalesce(p_task_ids, '{}')) > 200 then
    raise exception 'Dati non validi: p_task_ids.' using errcode = 'PJ008';
  end if;
  return query
  select jsonb_build_object('task_id', s.task_id) || private.approval_state_json(s.task_id)
  from public.task_approval_states s
  where s.task_id = any (p_task_ids) and private.can_read_task(s.task_id)
  order by s.task_id;
end
$$;

-- The approval state of the task, locked, created at version 1 when the task
-- has none yet; refused unless its version is the caller's.
create function private.require_approval_version(p_task public.tasks, p_expected_version integer)
returns public.task_approval_states
language plpgsql volatile security definer set search_path = ''
as $$
declare
  state public.task_approval_states;
begin
  insert into public.task_approval_states (task_id, project_id, approval_required, approver_ids)
  values (p_task.id, p_task.project_id, private.task_needs_approval(p_task.project_id, p_task.user_id),
          coalesce((select approver_ids from public.project_task_approval_policies where project_id = p_task.project_id), '{}'))
  on conflict (task_id) do nothing;
  select * into state from public.task_approval_states where task_id = p_task.id for update;
  if p_expected_version is distinct from state.version then
    raise exception 'Lo stato dell''approvazione è cambiato. Ricarica e riprova.' using errcode = 'TA001';
  end if;
  return state;
end
$$;

-- "request" asks the approvers (the given ones, else the policy's); an
-- approver then "approve"s, "request_changes" or "reject"s. Every action
-- raises the version, so a decision on an old version is refused.
create function public.review_task_approval(p_task_id uuid, p_action text, p_expected_version integer, p_note text,
                                            p_approver_ids uuid[] default null)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(null, p_task_id, 'read');
  state public.task_approval_states := private.require_approval_version(task, p_expected_version);
  approvers uuid[];
  next_status text;
begin
  if p_action = 'request' then
    if not private.can_write_task(task.id) then
      raise exception 'Non hai il permesso di modificare i task di questo progetto.' using errcode = '42501';
    end if;
    approvers := coalesce(p_approver_ids, (select approver_ids from public.project_task_approval_policies
                                           where project_id = task.project_id), '{}');
    approvers := coalesce((select array_agg(distinct a) from unnest(approvers) a
                           where exists (select 1 from public.project_members m
                                         where m.project_id = task.project_id and m.user_id = a)), '{}');
    if cardinality(approvers) = 0 then
      raise exception 'Nessun approvatore disponibile per questo task.' using errcode = 'TA002';
    end if;
    update public.task_approval_states set status = 'pending', version = version + 1, approver_ids = approvers,
      approval_required = true, requested_by = auth.uid(), requested_at = now(), note = nullif(btrim(p_note), ''),
      decided_by = null, decided_at = null
    where task_id = task.id;
    update public.tasks set awaiting_approval = true where id = task.id;
    insert into public.notifications (account_id, recipient_user_id, type, entity_type, entity_id, project_id, task_id, title)
    select task.account_id, a, 'task_approval_requested', 'task', task.id, task.project_id, task.id, task.name
    from unnest(approvers) a where a <> auth.uid();
    return;
  end if;

  next_status := case p_action when 'approve' then 'approved' when 'request_changes' then 'changes_requested'
                               when 'reject' then 'rejected' end;
  if next_status is null then
    raise exception 'Azione di approvazione non valida.' using errcode = 'TA002';
  end if;
  if state.status <> 'pending' then
    raise exception 'Azione di approvazione non valida.' using errcode = 'TA002';
  end if;
  if not (auth.uid() = any (state.approver_ids)) then
    raise exception 'Non sei tra gli approvatori di questo task.' using errcode = 'TA003';
  end if;
  update public.task_approval_states set status = next_status, version = version + 1,
    approved_version = case when next_status = 'approved' then version + 1 else approved_version end,
    decided_by = auth.uid(), decided_at = now(), note = nullif(btrim(p_note), '')
  where task_id = task.id;
  update public.tasks set awaiting_approval = false where id = task.id;
  perform private.log_task_event(task, 'review_completed', null, jsonb_build_object('decision', p_action));
  if task.user_id is not null and task.user_id <> auth.uid() then
    insert into public.notifications (account_id, recipient_user_id, type, entity_type, entity_id, project_id, task_id, title, body)
    values (task.account_id, task.user_id, 'task_approval_' || next_status, 'task', task.id, task.project_id, task.id,
            task.name, nullif(btrim(p_note), ''));
  end if;
end
$$;

create function public.save_task_approval_ai_review(p_task_id uuid, p_agent_id uuid, p_provider text, p_model text,
                                                    p_report jsonb, p_repository text, p_expected_version integer)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(null, p_task_id);
  state public.task_approval_states := private.require_approval_version(task, p_expected_version);
begin
  update public.task_approval_states set version = version + 1,
    ai_review = jsonb_build_object('agent_id', p_agent_id, 'provider', p_provider, 'model', p_model,
                                   'report', p_report, 'repository', p_repository, 'reviewed_at', now(),
                                   'reviewed_by', auth.uid())
  where task_id = state.task_id;
end
$$;

create function public.get_task_draft_review_context(p_project_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'write');
  member public.project_members;
begin
  select * into member from public.project_members where project_id = project.id and user_id = auth.uid();
  return jsonb_build_object(
    'project', jsonb_build_object('id', project.id, 'account_id', project.account_id, 'name', project.name,
                                  'description', project.description, 'context', project.context),
    'policy', private.approval_policy_json(project.id),
    'state', jsonb_build_object('approval_required', private.task_needs_approval(project.id, auth.uid()),
                                'ai_review_required', coalesce(member.task_ai_review_required, true)
                                                      and coalesce(member.role, '') <> 'owner'));
end
$$;

create function public.configure_task_approval_columns(p_project_id uuid, p_enabled boolean, p_backlog_column text,
                                                       p_approver_ids uuid[], p_ai_reviewer_id uuid,
                                                       p_required_columns text[])
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'manage', true);
  backlog text := nullif(lower(btrim(coalesce(p_backlog_column, ''))), '');
begin
  if p_enabled is null then
    raise exception 'Dati non validi: p_enabled.' using errcode = 'PJ008';
  end if;
  if (backlog is not null and not exists (select 1 from public.account_columns where account_id = project.account_id and key = backlog))
     or exists (select 1 from unnest(coalesce(p_required_columns, '{}')) c where not exists (
                  select 1 from public.account_columns where account_id = project.account_id and key = lower(btrim(c)))) then
    raise exception 'Colonna non trovata.' using errcode = 'TK003';
  end if;
  if exists (select 1 from unnest(coalesce(p_approver_ids, '{}')) a where not exists (
               select 1 from public.project_members where project_id = project.id and user_id = a)) then
    raise exception 'L''utente non fa parte dell''account del progetto.' using errcode = 'PJ003';
  end if;
  insert into public.project_task_approval_policies (project_id, enabled, backlog_column, approver_ids,
                                                     required_columns, ai_reviewer_id, updated_by)
  values (project.id, p_enabled, backlog,
          coalesce((select array_agg(distinct a) from unnest(p_approver_ids) a), '{}'),
          coalesce((select array_agg(distinct lower(btrim(c))) from unnest(p_required_columns) c), '{}'),
          p_ai_reviewer_id, auth.uid())
  on conflict (project_id) do update set enabled = excluded.enabled, backlog_column = excluded.backlog_column,
    approver_ids = excluded.approver_ids, required_columns = excluded.required_columns,
    ai_reviewer_id = excluded.ai_reviewer_id, updated_by = excluded.updated_by;
end
$$;

-- Review checklists ----------------------------------------------------------------------

-- Moves the task to a column in its board and status (the caller may move
-- there), at the end of that column.
create function private.move_task_to_column(p_task public.tasks, p_column text) returns public.tasks
language plpgsql volatile security definer set search_path = ''
as $$
declare
  column_key text := lower(btrim(p_column));
  moved public.tasks;
begin
  if column_key is not distinct from p_task.status then
    return p_task;
  end if;
  perform private.require_task_column(p_task.project_id, column_key);
  perform private.place_task_on_board(p_task);
  update public.task_board_states set column_id = column_key,
    sort_order = (select coalesce(max(sort_order) + 1, 0) from public.task_board_states
                  where project_id = p_task.project_id and column_id = column_key)
  where task_id = p_task.id;
  update public.tasks set status = column_key,
    progress = private.progress_for_column(p_task.account_id, column_key, p_task.progress)
  where id = p_task.id returning * into moved;
  perform private.log_task_event(moved, 'column_moved', jsonb_build_object('column_id', p_task.status),
                                 jsonb_build_object('column_id', column_key));
  return moved;
end
$$;

create function private.checked_checklist(p_checklist jsonb) returns jsonb
language plpgsql immutable
as $$
begin
  if jsonb_typeof(p_checklist) is distinct from 'array'
     or exists (select 1 from jsonb_array_elements(p_checklist) i where jsonb_typeof(i) <> 'object'
                or jsonb_typeof(i -> 'text') is distinct from 'string') then
    raise exception 'Dati del task non validi: review_checklist.' using errcode = 'TK002';
  end if;
  return p_checklist;
end
$$;

create function public.save_incomplete_task_review(p_account_id uuid, p_task_id uuid, p_checklist jsonb, p_notes text,
                                                   p_column_id text)
returns public.tasks
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id);
begin
  update public.tasks set review_checklist = private.checked_checklist(p_checklist), review_notes = coalesce(p_notes, '')
  where id = task.id returning * into task;
  if p_column_id is not null then
    task := private.move_task_to_column(task, p_column_id);
  end if;
  return task;
end
$$;

-- Approves a review by hand: refused when the task changed since the caller
-- read it; the task then moves to the account's done column.
create function public.approve_task_review_checklist(p_account_id uuid, p_task_id uuid,
                                                     p_expected_updated_at timestamptz, p_checklist jsonb, p_notes text)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id);
  done_column text;
begin
  if p_expected_updated_at is distinct from task.updated_at then
    raise exception 'Il task è stato modificato da un altro membro. Ricarica il task.' using errcode = 'TK013';
  end if;
  update public.tasks set review_checklist = private.checked_checklist(p_checklist), review_notes = coalesce(p_notes, '')
  where id = task.id returning * into task;
  perform private.log_task_event(task, 'review_completed', null, jsonb_build_object('decision', 'manual'));
  select key into done_column from public.account_columns
  where account_id = task.account_id and agent_role = 'done' order by sort_order, key limit 1;
  if done_column is not null then
    perform private.move_task_to_column(task, done_column);
  end if;
end
$$;

-- Board columns ------------------------------------------------------------------------------

create function public.save_account_column(p_account_id uuid, p_column_id uuid, p_key text, p_title text,
                                           p_description text, p_color text, p_agent_role text, p_notify boolean,
                                           p_on_enter_action text, p_merge_target_branch text,
                                           p_merge_delete_source boolean)
returns public.account_columns
language plpgsql volatile security definer set search_path = ''
as $$
declare
  new_title text := regexp_replace(btrim(coalesce(p_title, '')), '\s+', ' ', 'g');
  new_color text := lower(btrim(coalesce(p_color, '')));
  column_key text := lower(btrim(coalesce(p_key, '')));
  new_action text := coalesce(nullif(p_on_enter_action, ''), 'none');
  new_role text := coalesce(nullif(p_agent_role, ''), 'none');
  branch text := nullif(btrim(coalesce(p_merge_target_branch, '')), '');
  saved public.account_columns;
begin
  perform private.require_account_member(p_account_id);
  if not private.has_account_permission(p_account_id, 'account.write') then
    raise exception 'Non hai il permesso di modificare le colonne dell''account.' using errcode = '42501';
  end if;
  -- one column write at a time per account, so title and key checks hold
  perform pg_advisory_xact_lock(hashtextextended('account_columns:' || p_account_id::text, 0));
  if length(new_title) not between 1 and 40 then
    raise exception 'Il titolo deve avere da 1 a 40 caratteri.' using errcode = 'TK007';
  end if;
  if new_color !~ '^#[0-9a-f]{6}$' then
    raise exception 'Colore non valido.' using errcode = 'TK008';
  end if;
  if new_role not in ('none', 'queue', 'run', 'review', 'done', 'error') or new_action not in ('none', 'merge') then
    raise exception 'Dati non validi: p_agent_role.' using errcode = 'PJ008';
  end if;
  if new_action = 'merge' and not private.is_valid_branch_name(branch) then
    raise exception 'Il branch di destinazione del merge non è valido.' using errcode = 'TK011';
  end if;
  if exists (select 1 from public.account_columns c where c.account_id = p_account_id and lower(c.title) = lower(new_title)
             and c.id is distinct from p_column_id) then
    raise exception 'Esiste già una colonna con questo titolo.' using errcode = 'TK009';
  end if;
  if p_column_id is not null then
    -- the key stays: tasks name their column by it
    update public.account_columns c set title = new_title, description = nullif(btrim(p_description), ''),
      color = new_color, agent_role = new_role, notify = coalesce(p_notify, false), on_enter_action = new_action,
      merge_target_branch = case when new_action = 'merge' then branch end,
      merge_delete_source = new_action = 'merge' and coalesce(p_merge_delete_source, false)
    where c.id = p_column_id and c.account_id = p_account_id
    returning * into saved;
    if not found then
      raise exception 'Colonna non trovata.' using errcode = 'TK003';
    end if;
    return saved;
  end if;
  if column_key !~ '^[a-z][a-z0-9_]{0,62}$' or column_key = 'awaiting_approval' then
    raise exception 'Chiave colonna non valida.' using errcode = 'TK010';
  end if;
  if exists (select 1 from public.account_columns c where c.account_id = p_account_id and c.key = column_key) then
    raise exception 'Esiste già una colonna con questa chiave.' using errcode = 'TK010';
  end if;
  insert into public.account_columns (account_id, key, title, description, color, agent_role, notify, on_enter_action,
                                      merge_target_branch, merge_delete_source, sort_order)
  values (p_account_id, column_key, new_title, nullif(btrim(p_description), ''), new_color, new_role, coalesce(p_notify, false),
          new_action, case when new_action = 'merge' then branch end, new_action = 'merge' and coalesce(p_merge_delete_source, false),
          (select coalesce(max(sort_order) + 1, 0) from public.account_columns where account_id = p_account_id))
  returning * into saved;
  return saved;
end
$$;

create function public.reorder_account_columns(p_account_id uuid, p_column_ids uuid[]) returns void
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.require_account_member(p_account_id);
  if not private.has_account_permission(p_account_id, 'account.write') then
    raise exception 'Non hai il permesso di modificare le colonne dell''account.' using errcode = '42501';
  end if;
  perform pg_advisory_xact_lock(hashtextextended('account_columns:' || p_account_id::text, 0));
  if p_column_ids is null or cardinality(p_column_ids) <> (select count(distinct c) from unnest(p_column_ids) c)
     or (select array_agg(id order by id) from public.account_columns where account_id = p_account_id)
        is distinct from (select array_agg(c order by c) from unnest(p_column_ids) c) then
    raise exception 'L''elenco delle colonne non corrisponde alle colonne dell''account.' using errcode = 'TK012';
  end if;
  update public.account_columns c set sort_order = o.ord - 1
  from unnest(p_column_ids) with ordinality as o(id, ord)
  where c.id = o.id and c.sort_order <> o.ord - 1;
end
$$;

revoke execute on all functions in schema private from public;
revoke execute on all functions in schema public from public, anon;
grant execute on all functions in schema public to authenticated, service_role;
