-- Remote procedures that write tasks. Everything one call changes (the task,
-- its board position, dependencies, assignees, agents, tags and activity)
-- changes in the call's one transaction, so a refusal part way leaves the
-- task as it was. Error codes: 0300 and 0310.

-- Lookups --------------------------------------------------------------------------

-- The task of the account, locked for the caller's transaction. A task the
-- caller cannot see reads as not found.
create function private.require_task(p_account_id uuid, p_task_id uuid, p_access text default 'write')
returns public.tasks
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks;
begin
  perform private.require_approved_user();
  select * into task from public.tasks where id = p_task_id for update;
  if not found or (p_account_id is not null and task.account_id <> p_account_id)
     or not private.can_read_task(task.id) then
    raise exception 'Task non trovato.' using errcode = 'TK001';
  end if;
  if p_access = 'write' and not private.can_write_task(task.id) then
    raise exception 'Non hai il permesso di modificare i task di questo progetto.' using errcode = '42501';
  end if;
  return task;
end
$$;

create function private.log_task_event(p_task public.tasks, p_type text, p_before jsonb, p_after jsonb) returns void
language sql volatile security definer set search_path = ''
as $$
  insert into public.task_activity_events (account_id, project_id, task_id, actor_user_id, event_type, before_data, after_data)
  values (p_task.account_id, p_task.project_id, p_task.id, auth.uid(), p_type, p_before, p_after)
$$;

-- The progress a task gets when it enters a column (the board's rule).
create function private.progress_for_column(p_account_id uuid, p_column text, p_progress integer) returns integer
language sql stable security definer set search_path = ''
as $$
  select case (select agent_role from public.account_columns where account_id = p_account_id and key = p_column)
    when 'done' then 100
    when 'review' then 80
    when 'run' then 10
    when 'error' then greatest(p_progress, 10)
    else case when p_progress = 100 then 0 else p_progress end
  end
$$;

-- Task fields ------------------------------------------------------------------------

-- The fields a caller may write: those of the task payload.
create function private.task_writable_fields() returns text[]
language sql immutable
as $$
  select array['name', 'description', 'status', 'progress', 'color', 'start_date', 'end_date', 'sort_order',
               'parent_task_id', 'code', 'difficulty', 'review_checklist', 'review_notes', 'create_git_branch',
               'git_base_branch']
$$;

-- p_task with the fields of p_data laid over it, checked. Unknown fields
-- and values of the wrong type are refused with the field's name.
create function private.task_with_fields(p_task public.tasks, p_data jsonb) returns public.tasks
language plpgsql volatile security definer set search_path = ''
as $$
declare
  unknown text;
  result public.tasks;
  data jsonb := coalesce(p_data, '{}');
begin
  if jsonb_typeof(data) <> 'object' then
    raise exception 'Dati del task non validi: p_task_data.' using errcode = 'TK002';
  end if;
  select key into unknown from jsonb_object_keys(data) as key
  where key <> all (private.task_writable_fields()) limit 1;
  if unknown is not null then
    raise exception 'Dati del task non validi: %.', unknown using errcode = 'TK002';
  end if;
  if data ? 'difficulty' and data ->> 'difficulty' not in ('low', 'medium', 'high') then
    data := data || '{"difficulty": "medium"}';
  end if;
  if data ? 'status' then
    data := data || jsonb_build_object('status', lower(btrim(data ->> 'status')));
  end if;
  if data ? 'review_notes' and data -> 'review_notes' = 'null' then
    data := data || '{"review_notes": ""}';
  end if;
  if data ? 'review_checklist' and data -> 'review_checklist' = 'null' then
    data := data || '{"review_checklist": []}';
  end if;
  begin
    result := jsonb_populate_record(p_task, data);
  exception when invalid_text_representation or invalid_datetime_format or datetime_field_overflow
                 or numeric_value_out_of_range or invalid_parameter_value then
    raise exception 'Dati del task non validi: %.', sqlerrm using errcode = 'TK002';
  end;
  if result.name is null or length(btrim(result.name)) not between 1 and 500 then
    raise exception 'Dati del task non validi: name.' using errcode = 'TK002';
  end if;
  if result.start_date is null or result.end_date is null or result.end_date < result.start_date then
    raise exception 'Dati del task non validi: end_date.' using errcode = 'TK002';
  end if;
  if result.progress is null or result.progress not between 0 and 100 then
    raise exception 'Dati del task non validi: progress.' using errcode = 'TK002';
  end if;
  if result.color is null or result.color !~ '^#[0-9a-fA-F]{6}$' then
    raise exception 'Dati del task non validi: color.' using errcode = 'TK002';
  end if;
  if jsonb_typeof(result.review_checklist) is distinct from 'array' then
    raise exception 'Dati del task non validi: review_checklist.' using errcode = 'TK002';
  end if;
  if result.git_base_branch is not null and not private.is_valid_branch_name(result.git_base_branch) then
    raise exception 'Dati del task non validi: git_base_branch.' using errcode = 'TK002';
  end if;
  result.code := coalesce(result.code, false);
  result.create_git_branch := coalesce(result.create_git_branch, false);
  result.sort_order := coalesce(result.sort_order, 0);
  if result.parent_task_id is not null and (result.parent_task_id = result.id
       or private.task_project(result.parent_task_id) is distinct from result.project_id or exists (
       with recursive up(id) as (
         select result.parent_task_id
         union
         select t.parent_task_id from public.tasks t join up on t.id = up.id where t.parent_task_id is not null)
       select 1 from up where id = result.id)) then
    raise exception 'Dati del task non validi: parent_task_id.' using errcode = 'TK002';
  end if;
  return result;
end
$$;

-- The caller may put a task into the column (awaiting approval is the
-- approval flow's own place).
create function private.require_task_column(p_project_id uuid, p_column text) returns void
language plpgsql stable security definer set search_path = ''
as $$
begin
  if p_column is distinct from 'awaiting_approval' then
    perform private.require_column_move(p_project_id, p_column);
  end if;
end
$$;

-- Related rows -------------------------------------------------------------------------

-- Task ids from a dependency list: ids, or objects naming depends_on_task_id (or id).
create function private.dependency_ids(p_dependencies jsonb) returns uuid[]
language plpgsql immutable
as $$
begin
  if p_dependencies is null or jsonb_typeof(p_dependencies) = 'null' then
    return '{}';
  end if;
  if jsonb_typeof(p_dependencies) <> 'array' then
    raise exception 'Dipendenza non valida.' using errcode = 'TK004';
  end if;
  return coalesce((select array_agg(distinct case jsonb_typeof(d)
                                             when 'string' then d #>> '{}'
                                             else coalesce(d ->> 'depends_on_task_id', d ->> 'id') end::uuid)
                   from jsonb_array_elements(p_dependencies) d), '{}');
exception when invalid_text_representation or not_null_violation then
  raise exception 'Dipendenza non valida.' using errcode = 'TK004';
end
$$;

create function private.replace_task_dependencies(p_task public.tasks, p_depends_on uuid[]) returns void
language plpgsql volatile security definer set search_path = ''
as $$
begin
  if exists (select 1 from unnest(p_depends_on) d
             where d is null or d = p_task.id or not exists (
               select 1 from public.tasks t where t.id = d and t.project_id = p_task.project_id)) then
    raise exception 'Dipendenza non valida.' using errcode = 'TK004';
  end if;
  delete from public.task_dependencies where task_id = p_task.id and depends_on_task_id <> all (p_depends_on);
  insert into public.task_dependencies (task_id, depends_on_task_id)
  select p_task.id, d from unnest(p_depends_on) d
  on conflict (task_id, depends_on_task_id) do nothing;
  -- the task must not come to depend on itself through others
  if exists (
    with recursive reach(id) as (
      select unnest(p_depends_on)
      union
      select d.depends_on_task_id from public.task_dependencies d join reach on d.task_id = reach.id)
    select 1 from reach where id = p_task.id) then
    raise exception 'Le dipendenze contengono un ciclo.' using errcode = 'TK004';
  end if;
end
$$;

-- Assignees are people who reach the project; each one added is told, and
-- each change is in the task's activity.
create function private.replace_task_assignees(p_task public.tasks, p_user_ids uuid[], p_log boolean) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  wanted uuid[] := coalesce((select array_agg(distinct u) from unnest(p_user_ids) u where u is not null), '{}');
  gone uuid;
  added uuid;
begin
  if exists (select 1 from unnest(wanted) u where not exists (
      select 1 from public.project_members m where m.project_id = p_task.project_id and m.user_id = u)
    and not exists (
      select 1 from public.account_members m where m.account_id = p_task.account_id and m.user_id = u
        and 'project.write' = any (private.effective_permissions(m.role, m.permissions)))) then
    raise exception 'L''assegnatario non fa parte del progetto.' using errcode = 'TK005';
  end if;
  for gone in delete from public.task_assignees where task_id = p_task.id and user_id <> all (wanted) returning user_id loop
    if p_log then
      perform private.log_task_event(p_task, 'assignee_removed', jsonb_build_object('user_id', gone), null);
    end if;
  end loop;
  for added in insert into public.task_assignees (task_id, user_id) select p_task.id, u from unnest(wanted) u
               on conflict (task_id, user_id) do nothing returning user_id loop
    if p_log then
      perform private.log_task_event(p_task, 'assignee_added', null, jsonb_build_object('user_id', added));
    end if;
    if added <> auth.uid() then
      insert into public.notifications (account_id, recipient_user_id, type, entity_type, entity_id, project_id,
                                        task_id, title)
      values (p_task.account_id, added, 'task_assigned', 'task', p_task.id, p_task.project_id, p_task.id, p_task.name);
    end if;
  end loop;
end
$$;

-- Agents are checked against the account's agents once that table exists.
create function private.replace_task_agents(p_task public.tasks, p_agent_ids uuid[]) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  wanted uuid[] := coalesce((select array_agg(distinct a) from unnest(p_agent_ids) a where a is not null), '{}');
  foreign_agents integer := 0;
begin
  if to_regclass('public.agents') is not null then
    execute 'select count(*) from unnest($1) a where not exists (
               select 1 from public.agents g where g.id = a and g.account_id = $2)'
      into foreign_agents using wanted, p_task.account_id;
  end if;
  if foreign_agents > 0 then
    raise exception 'Agente non trovato.' using errcode = 'TK005';
  end if;
  delete from public.task_agent_assignees where task_id = p_task.id and agent_id <> all (wanted);
  insert into public.task_agent_assignees (task_id, agent_id) select p_task.id, a from unnest(wanted) a
  on conflict (task_id, agent_id) do nothing;
end
$$;

create function private.replace_task_tags(p_task public.tasks, p_tag_ids uuid[]) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  wanted uuid[] := coalesce((select array_agg(distinct t) from unnest(p_tag_ids) t where t is not null), '{}');
begin
  if exists (select 1 from unnest(wanted) t where not exists (
      select 1 from public.tags g where g.id = t and g.account_id = p_task.account_id)) then
    raise exception 'Tag non trovato.' using errcode = 'TK006';
  end if;
  delete from public.task_tags where task_id = p_task.id and tag_id <> all (wanted);
  insert into public.task_tags (task_id, tag_id) select p_task.id, t from unnest(wanted) t
  on conflict (task_id, tag_id) do nothing;
end
$$;

create function private.place_task_on_board(p_task public.tasks) returns void
language sql volatile security definer set search_path = ''
as $$
  insert into public.task_board_states (task_id, account_id, project_id, column_id, sort_order)
  values (p_task.id, p_task.account_id, p_task.project_id, p_task.status, p_task.sort_order)
  on conflict (task_id) do update set column_id = excluded.column_id, sort_order = excluded.sort_order,
    account_id = excluded.account_id, project_id = excluded.project_id
$$;

-- Writes ----------------------------------------------------------------------------------

create function public.create_task_atomic(p_account_id uuid, p_project_id uuid, p_task_id uuid, p_task_data jsonb,
                                          p_dependencies jsonb default '[]', p_assignee_ids uuid[] default null,
                                          p_agent_ids uuid[] default null, p_tag_ids uuid[] default null)
returns public.tasks
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project_of_account(p_account_id, p_project_id, 'write');
  task public.tasks;
begin
  if p_task_id is not null and exists (select 1 from public.tasks where id = p_task_id) then
    raise exception 'Dati del task non validi: id.' using errcode = 'TK002';
  end if;
  task.id := coalesce(p_task_id, gen_random_uuid());
  task.account_id := project.account_id;
  task.project_id := project.id;
  task.user_id := auth.uid();
  task.status := coalesce((select key from public.account_columns where account_id = project.account_id
                           order by sort_order, key limit 1), 'backlog');
  task.progress := 0;
  task.color := '#26314e';
  task.start_date := current_date;
  task.end_date := current_date;
  task.difficulty := 'medium';
  task.review_checklist := '[]';
  task.review_notes := '';
  task := private.task_with_fields(task, p_task_data);
  perform private.require_task_column(project.id, task.status);
  update public.projects set last_task_number = last_task_number + 1 where id = project.id
  returning last_task_number into task.task_number;

  insert into public.tasks (id, account_id, project_id, user_id, task_number, name, description, status, progress,
    color, start_date, end_date, sort_order, parent_task_id, code, difficulty, review_checklist, review_notes,
    create_git_branch, git_base_branch)
  values (task.id, task.account_id, task.project_id, task.user_id, task.task_number, task.name, task.description,
    task.status, task.progress, task.color, task.start_date, task.end_date, task.sort_order, task.parent_task_id,
    task.code, task.difficulty, task.review_checklist, task.review_notes, task.create_git_branch, task.git_base_branch)
  returning * into task;
  perform private.place_task_on_board(task);
  perform private.replace_task_dependencies(task, private.dependency_ids(p_dependencies));
  perform private.replace_task_assignees(task, coalesce(p_assignee_ids, array[auth.uid()]), false);
  if p_agent_ids is not null then
    perform private.replace_task_agents(task, p_agent_ids);
  end if;
  if p_tag_ids is not null then
    perform private.replace_task_tags(task, p_tag_ids);
  end if;
  perform private.log_task_event(task, 'created', null,
    jsonb_build_object('column_id', task.status, 'start_date', task.start_date, 'end_date', task.end_date));
  return task;
end
$$;

create function public.update_task_atomic(p_account_id uuid, p_task_id uuid, p_updates jsonb,
                                          p_dependencies jsonb default null, p_assignee_ids uuid[] default null,
                                          p_agent_ids uuid[] default null, p_tag_ids uuid[] default null)
returns public.tasks
language plpgsql volatile security definer set search_path = ''
as $$
declare
  before public.tasks := private.require_task(p_account_id, p_task_id);
  task public.tasks := private.task_with_fields(before, p_updates);
begin
  if task.status is distinct from before.status then
    perform private.require_task_column(task.project_id, task.status);
  end if;
  update public.tasks set name = task.name, description = task.description, status = task.status,
    progress = task.progress, color = task.color, start_date = task.start_date, end_date = task.end_date,
    sort_order = task.sort_order, parent_task_id = task.parent_task_id, code = task.code,
    difficulty = task.difficulty, review_checklist = task.review_checklist, review_notes = task.review_notes,
    create_git_branch = task.create_git_branch, git_base_branch = task.git_base_branch
  where id = task.id
  returning * into task;
  if task.status is distinct from before.status then
    update public.task_board_states set column_id = task.status where task_id = task.id;
    if not found then
      perform private.place_task_on_board(task);
    end if;
    perform private.log_task_event(task, 'status_changed', jsonb_build_object('status', before.status),
                                   jsonb_build_object('status', task.status));
  end if;
  if (task.start_date, task.end_date) is distinct from (before.start_date, before.end_date) then
    perform private.log_task_event(task, 'dates_changed',
      jsonb_build_object('start_date', before.start_date, 'end_date', before.end_date),
      jsonb_build_object('start_date', task.start_date, 'end_date', task.end_date));
  end if;
  if p_dependencies is not null then
    perform private.replace_task_dependencies(task, private.dependency_ids(p_dependencies));
  end if;
  if p_assignee_ids is not null then
    perform private.replace_task_assignees(task, p_assignee_ids, true);
  end if;
  if p_agent_ids is not null then
    perform private.replace_task_agents(task, p_agent_ids);
  end if;
  if p_tag_ids is not null then
    perform private.replace_task_tags(task, p_tag_ids);
  end if;
  return task;
end
$$;

-- A task's agents or tags replaced on their own, in one step.
create function public.set_task_agents(p_account_id uuid, p_task_id uuid, p_agent_ids uuid[]) returns void
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.replace_task_agents(private.require_task(p_account_id, p_task_id), coalesce(p_agent_ids, '{}'));
end
$$;

create function public.set_task_tags(p_account_id uuid, p_task_id uuid, p_tag_ids uuid[]) returns void
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.replace_task_tags(private.require_task(p_account_id, p_task_id), coalesce(p_tag_ids, '{}'));
end
$$;

create function public.update_tasks_order_atomic(p_account_id uuid, p_updates jsonb) returns setof public.tasks
language plpgsql volatile security definer set search_path = ''
as $$
declare
  item jsonb;
  task public.tasks;
  changed uuid[] := '{}';
begin
  if jsonb_typeof(p_updates) is distinct from 'array' then
    raise exception 'Dati del task non validi: p_updates.' using errcode = 'TK002';
  end if;
  -- lock in one order so that two reorders of one list cannot deadlock
  for item in select value from jsonb_array_elements(p_updates) order by value ->> 'id' loop
    begin
      task := private.require_task(p_account_id, (item ->> 'id')::uuid);
    exception when invalid_text_representation then
      raise exception 'Task non trovato.' using errcode = 'TK001';
    end;
    task := private.task_with_fields(task, jsonb_strip_nulls(item - 'id' - 'parent_task_id')
                                           || jsonb_build_object('parent_task_id', item -> 'parent_task_id'));
    update public.tasks set sort_order = task.sort_order, parent_task_id = task.parent_task_id
    where id = task.id and (sort_order, parent_task_id) is distinct from (task.sort_order, task.parent_task_id);
    if found then
      changed := changed || task.id;
    end if;
  end loop;
  return query select * from public.tasks where id = any (changed) order by sort_order, id;
end
$$;

create function public.delete_task_atomic(p_account_id uuid, p_task_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id);
begin
  delete from public.tasks where id = task.id;
end
$$;

create function public.archive_task_atomic(p_account_id uuid, p_task_id uuid) returns public.tasks
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id);
begin
  if task.archived_at is not null then
    raise exception 'Il task è archiviato.' using errcode = 'TK017';
  end if;
  update public.tasks set archived_at = now() where id = task.id returning * into task;
  return task;
end
$$;

create function public.restore_task_atomic(p_account_id uuid, p_task_id uuid) returns public.tasks
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id);
begin
  if task.archived_at is null then
    raise exception 'Il task non è archiviato.' using errcode = 'TK017';
  end if;
  update public.tasks set archived_at = null where id = task.id returning * into task;
  return task;
end
$$;

-- Board ------------------------------------------------------------------------------------

-- Moves a task into a column: at p_sort_order, or where p_sibling_ids (the
-- column's tasks in their new order, the moved one among them) puts it, or at
-- the end. Moves on one project's board run one after the other, so the
-- orders they write never interleave. Answers the task's board state and the
-- position of every task whose position changed.
create function public.move_task_board_atomic(p_account_id uuid, p_task_id uuid, p_column_id text,
                                              p_sort_order integer default null, p_sibling_ids uuid[] default null,
                                              p_updates jsonb default '{}')
returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id);
  column_key text := lower(btrim(coalesce(p_column_id, '')));
  dates jsonb := coalesce(p_updates, '{}');
  previous public.task_board_states;
  moved public.task_board_states;
  states jsonb;
  updated public.tasks;
begin
  if jsonb_typeof(dates) <> 'object' or exists (select 1 from jsonb_object_keys(dates) k
                                                where k not in ('start_date', 'end_date')) then
    raise exception 'Dati del task non validi: p_updates.' using errcode = 'TK002';
  end if;
  perform pg_advisory_xact_lock(hashtextextended(task.project_id::text, 0));
  select * into previous from public.task_board_states where task_id = task.id;
  if column_key is distinct from coalesce(previous.column_id, task.status) then
    perform private.require_task_column(task.project_id, column_key);
  end if;
  if p_sibling_ids is not null and not (task.id = any (p_sibling_ids)) then
    p_sibling_ids := p_sibling_ids || task.id;
  end if;

  create temporary table if not exists board_moves (task_id uuid primary key, column_id text, sort_order integer)
    on commit drop;
  truncate pg_temp.board_moves;
  if p_sibling_ids is not null then
    insert into pg_temp.board_moves
    select s.id, case when s.id = task.id then column_key else b.column_id end, (s.ord - 1)::integer
    from unnest(p_sibling_ids) with ordinality as s(id, ord)
    join public.task_board_states b on b.task_id = s.id and b.project_id = task.project_id
    where s.id <> task.id
    on conflict (task_id) do nothing;
    insert into pg_temp.board_moves
    select task.id, column_key, (array_position(p_sibling_ids, task.id) - 1)::integer
    on conflict (task_id) do nothing;
  else
    insert into pg_temp.board_moves values (task.id, column_key, coalesce(p_sort_order,
      (select coalesce(max(sort_order) + 1, 0) from public.task_board_states
       where project_id = task.project_id and column_id = column_key and task_id <> task.id)));
  end if;

  with changed as (
    update public.task_board_states b set column_id = m.column_id, sort_order = m.sort_order
    from pg_temp.board_moves m
    where b.task_id = m.task_id and (b.column_id, b.sort_order) is distinct from (m.column_id, m.sort_order)
    returning b.task_id, b.column_id, b.sort_order
  )
  select coalesce(jsonb_object_agg(task_id, jsonb_build_object('column_id', column_id, 'sort_order', sort_order)), '{}')
  into states from changed;
  if previous.task_id is null then
    insert into public.task_board_states (task_id, account_id, project_id, column_id, sort_order)
    select task.id, task.account_id, task.project_id, column_id, sort_order from pg_temp.board_moves where task_id = task.id;
    states := states || jsonb_build_object(task.id, (select jsonb_build_object('column_id', column_id, 'sort_order', sort_order)
                                                      from pg_temp.board_moves where task_id = task.id));
  end if;
  select * into moved from public.task_board_states where task_id = task.id;

  updated := private.task_with_fields(task, dates);
  update public.tasks set status = column_key, sort_order = moved.sort_order,
    start_date = updated.start_date, end_date = updated.end_date,
    progress = case when column_key is distinct from task.status
                    then private.progress_for_column(task.account_id, column_key, task.progress) else progress end
  where id = task.id
  returning * into updated;
  if column_key is distinct from coalesce(previous.column_id, task.status) then
    perform private.log_task_event(updated, 'column_moved',
      jsonb_build_object('column_id', coalesce(previous.column_id, task.status)), jsonb_build_object('column_id', column_key));
  end if;
  if (updated.start_date, updated.end_date) is distinct from (task.start_date, task.end_date) then
    perform private.log_task_event(updated, 'dates_changed',
      jsonb_build_object('start_date', task.start_date, 'end_date', task.end_date),
      jsonb_build_object('start_date', updated.start_date, 'end_date', updated.end_date));
  end if;
  return jsonb_build_object('board', to_jsonb(moved), 'states', states);
end
$$;

-- Moves a task with its subtasks into another project of the account. Their
-- dependencies on tasks left behind are dropped, and so are assignees who do
-- not reach the target project.
create function public.move_task_to_project(p_account_id uuid, p_task_id uuid, p_target_project_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id);
  target public.projects;
  moved uuid[];
begin
  if p_target_project_id is null or p_target_project_id = task.project_id then
    raise exception 'Progetto di destinazione non valido.' using errcode = 'TK016';
  end if;
  target := private.require_project_of_account(task.account_id, p_target_project_id, 'write');
  perform private.require_project(target.id, 'write', true);
  with recursive subtree(id) as (
    select task.id
    union
    select t.id from public.tasks t join subtree s on t.parent_task_id = s.id)
  select array_agg(id) into moved from subtree;

  delete from public.task_dependencies
  where (task_id = any (moved)) <> (depends_on_task_id = any (moved))
    and (task_id = any (moved) or depends_on_task_id = any (moved));
  update public.tasks t set project_id = target.id,
    task_number = target.last_task_number + n.ord,
    parent_task_id = case when t.id = task.id then null else t.parent_task_id end
  from unnest(moved) with ordinality as n(id, ord)
  where t.id = n.id;
  update public.projects set last_task_number = last_task_number + cardinality(moved) where id = target.id;
  update public.task_board_states set project_id = target.id where task_id = any (moved);
  update public.task_comments set project_id = target.id where task_id = any (moved);
  update public.task_attachments set project_id = target.id where task_id = any (moved);
  update public.task_approval_states set project_id = target.id where task_id = any (moved);
  update public.task_executions set project_id = target.id where task_id = any (moved);
  update public.task_git_links set project_id = target.id where task_id = any (moved);
  update public.ai_chats set project_id = target.id where task_id = any (moved);
  delete from public.task_assignees a where a.task_id = any (moved)
    and not exists (select 1 from public.project_members m where m.project_id = target.id and m.user_id = a.user_id);
  update public.task_activity_events set project_id = target.id where task_id = any (moved);
  perform private.log_task_event((select t from public.tasks t where t.id = task.id), 'project_moved',
    jsonb_build_object('project_id', task.project_id), jsonb_build_object('project_id', target.id));
  return jsonb_build_object('id', task.id, 'project_id', target.id, 'moved_ids', to_jsonb(moved));
end
$$;

-- Agent runs and git ------------------------------------------------------------------------

create function public.increment_task_agent_run_ms(p_account_id uuid, p_task_id uuid, p_delta_ms bigint) returns bigint
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id);
  total bigint;
begin
  if p_delta_ms is null or p_delta_ms < 0 or p_delta_ms > 86400000 then
    raise exception 'Dati del task non validi: p_delta_ms.' using errcode = 'TK002';
  end if;
  update public.tasks set agent_run_ms = agent_run_ms + p_delta_ms where id = task.id returning agent_run_ms into total;
  return total;
end
$$;

create function public.set_task_git_diff_stat(p_account_id uuid, p_task_id uuid, p_files jsonb, p_additions integer,
                                              p_deletions integer)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id);
begin
  if coalesce(p_additions, 0) < 0 or coalesce(p_deletions, 0) < 0
     or (p_files is not null and jsonb_typeof(p_files) not in ('array', 'null')) then
    raise exception 'Dati del task non validi: p_files.' using errcode = 'TK002';
  end if;
  update public.tasks set git_changed_files = p_files, git_additions = p_additions, git_deletions = p_deletions
  where id = task.id;
end
$$;

create function public.record_task_git_link(p_account_id uuid, p_task_id uuid, p_branch text, p_base_branch text,
                                            p_base_commit text, p_head_commit text, p_agent_chat_id uuid)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id);
begin
  if not private.is_valid_branch_name(p_branch)
     or (p_base_branch is not null and not private.is_valid_branch_name(p_base_branch)) then
    raise exception 'Dati del task non validi: p_branch.' using errcode = 'TK002';
  end if;
  insert into public.task_git_links (task_id, project_id, branch, base_branch, base_commit, head_commit, agent_chat_id)
  values (task.id, task.project_id, p_branch, p_base_branch, p_base_commit, p_head_commit, p_agent_chat_id)
  on conflict (task_id) do update set branch = excluded.branch, base_branch = excluded.base_branch,
    base_commit = excluded.base_commit, head_commit = excluded.head_commit,
    agent_chat_id = coalesce(excluded.agent_chat_id, public.task_git_links.agent_chat_id);
  update public.tasks set git_branch = p_branch, git_base_branch = coalesce(p_base_branch, git_base_branch),
    git_base_commit = p_base_commit, git_head_commit = p_head_commit
  where id = task.id;
end
$$;

-- Records a merge of the task branch; refused when the branch head is no
-- longer the one the caller merged from.
create function public.record_task_git_merge(p_account_id uuid, p_task_id uuid, p_branch text, p_target_branch text,
                                             p_source_commit text, p_target_commit text, p_expected_head_commit text,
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

create function public.set_task_desktop_runner(p_task_id uuid, p_runner_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(null, p_task_id);
begin
  update public.tasks set desktop_runner_id = p_runner_id where id = task.id;
end
$$;

create function public.reset_task_agent_context(p_account_id uuid, p_task_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id);
begin
  update public.tasks set agent_context_reset_at = now() where id = task.id;
end
$$;

-- Executions -----------------------------------------------------------------------------

-- The open execution of the task, or a new one. With p_supersede an open one
-- is cancelled and a new one opened. The task row lock makes two openers
-- agree on one execution.
create function public.open_task_execution(p_task_id uuid, p_operation text, p_supersede boolean) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(null, p_task_id);
  open_id uuid;
begin
  select id into open_id from public.task_executions
  where task_id = task.id and status in ('queued', 'running', 'waiting')
  order by created_at desc limit 1;
  if open_id is not null and not coalesce(p_supersede, false) then
    return jsonb_build_object('id', open_id, 'created', false);
  end if;
  update public.task_executions set status = 'cancelled', finished_at = now()
  where task_id = task.id and status in ('queued', 'running', 'waiting');
  insert into public.task_executions (task_id, project_id, operation, status)
  values (task.id, task.project_id, coalesce(nullif(btrim(p_operation), ''), 'run'), 'queued')
  returning id into open_id;
  perform private.log_task_event(task, 'executed', null, jsonb_build_object('execution_id', open_id));
  return jsonb_build_object('id', open_id, 'created', true);
end
$$;

create function public.finish_task_execution(p_execution_id uuid, p_status text) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  execution public.task_executions;
begin
  perform private.require_approved_user();
  select * into execution from public.task_executions where id = p_execution_id;
  if not found or not private.can_read_task(execution.task_id) then
    raise exception 'Esecuzione non trovata.' using errcode = 'TK015';
  end if;
  perform private.require_task(null, execution.task_id);
  if p_status is null or p_status not in ('completed', 'failed', 'cancelled') then
    raise exception 'Stato dell''esecuzione non valido.' using errcode = 'TK015';
  end if;
  update public.task_executions set status = p_status, finished_at = now()
  where id = execution.id and status in ('queued', 'running', 'waiting');
  if not found then
    raise exception 'Stato dell''esecuzione non valido.' using errcode = 'TK015';
  end if;
end
$$;

-- Scratch tasks and lists ---------------------------------------------------------------------

-- The caller's open scratch task of that origin, or a new one.
create function public.open_temporary_task(p_account_id uuid, p_project_id uuid, p_name text, p_operation text,
                                           p_origin_kind text, p_origin_id text, p_origin_key text,
                                           p_work_context text, p_consulted jsonb)
returns public.tasks
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project_of_account(p_account_id, p_project_id, 'write');
  context text := coalesce(nullif(btrim(p_work_context), ''), 'personal');
  task public.tasks;
begin
  perform private.require_project(project.id, 'write', true);
  select * into task from public.tasks
  where project_id = project.id and user_id = auth.uid() and classification = 'temporary' and archived_at is null
    and work_context = context and origin_kind is not distinct from p_origin_kind
    and origin_id is not distinct from p_origin_id and origin_key is not distinct from p_origin_key
  order by created_at desc limit 1;
  if found then
    update public.tasks set operation = coalesce(p_operation, operation), consulted = coalesce(p_consulted, consulted)
    where id = task.id returning * into task;
    return task;
  end if;
  if length(btrim(coalesce(p_name, ''))) not between 1 and 500 then
    raise exception 'Dati del task non validi: name.' using errcode = 'TK002';
  end if;
  update public.projects set last_task_number = last_task_number + 1 where id = project.id
  returning last_task_number into task.task_number;
  insert into public.tasks (account_id, project_id, user_id, task_number, name, status, classification, work_context,
    operation, origin_kind, origin_id, origin_key, consulted)
  values (project.account_id, project.id, auth.uid(), task.task_number, btrim(p_name),
    coalesce((select key from public.account_columns where account_id = project.account_id order by sort_order, key limit 1), 'backlog'),
    'temporary', context, p_operation, p_origin_kind, p_origin_id, p_origin_key, p_consulted)
  returning * into task;
  perform private.place_task_on_board(task);
  insert into public.task_assignees (task_id, user_id) values (task.id, auth.uid());
  return task;
end
$$;

-- A page of the caller's open assigned tasks of the account, by end date
-- then id, after the cursor.
create function public.list_my_assigned_tasks(p_account_id uuid, p_limit integer, p_cursor_end_date date,
                                              p_cursor_id uuid)
returns setof jsonb
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_account_member(p_account_id);
  return query
  select to_jsonb(t) || jsonb_build_object(
      'project_name', p.name,
      'board_column', b.column_id,
      'hierarchy', (with recursive up(id, parent_id, name, depth) as (
                      select x.id, x.parent_task_id, x.name, 0 from public.tasks x where x.id = t.parent_task_id
                      union all
                      select x.id, x.parent_task_id, x.name, up.depth + 1
                      from public.tasks x join up on x.id = up.parent_id where up.depth < 100)
                    select coalesce(jsonb_agg(name order by depth desc), '[]') from up))
  from public.task_assignees a
  join public.tasks t on t.id = a.task_id
  join public.projects p on p.id = t.project_id
  left join public.task_board_states b on b.task_id = t.id
  where a.user_id = auth.uid() and t.account_id = p_account_id and t.archived_at is null
    and private.can_read_task(t.id)
    and (p_cursor_end_date is null or (t.end_date, t.id) > (p_cursor_end_date, coalesce(p_cursor_id, '00000000-0000-0000-0000-000000000000'::uuid)))
  order by t.end_date, t.id
  limit least(greatest(coalesce(p_limit, 100), 1), 1000);
end
$$;

-- Tells a member that an agent finished a task they follow.
create function public.notify_agent_task_finished(p_account_id uuid, p_project_id uuid, p_project_name text,
                                                  p_task_id uuid, p_task_name text, p_notify_user_id uuid,
                                                  p_detail text)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id, 'read');
begin
  if task.project_id <> p_project_id then
    raise exception 'Task non trovato.' using errcode = 'TK001';
  end if;
  if p_notify_user_id is null or not exists (
      select 1 from public.account_members where account_id = task.account_id and user_id = p_notify_user_id) then
    return;
  end if;
  insert into public.notifications (account_id, recipient_user_id, type, entity_type, entity_id, project_id, task_id,
                                    title, body)
  values (task.account_id, p_notify_user_id, 'agent_task_finished', 'task', task.id, task.project_id, task.id,
          coalesce(nullif(btrim(p_task_name), ''), task.name), left(p_detail, 2000));
end
$$;

revoke execute on all functions in schema private from public;
revoke execute on all functions in schema public from public, anon;
grant execute on all functions in schema public to authenticated, service_role;
