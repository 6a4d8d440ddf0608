-- A board move computes the new positions in one statement instead of a
-- temporary table per call (a catalogue write on every move): same
-- arguments, answers and refusals as before.
create or replace function public.move_task_board_atomic(p_account_id uuid, p_task_id uuid, p_column_id text,
                                                         p_sort_order integer default null,
                                                         p_sibling_ids uuid[] default null,
                                                         p_updates jsonb default '{}')
returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id);
  column_key text := lower(btrim(coalesce(p_column_id, '')));
  dates jsonb := coalesce(p_updates, '{}');
  previous public.task_board_states;
  target_order integer;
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
  if p_sibling_ids is null then
    target_order := coalesce(p_sort_order,
      (select coalesce(max(sort_order) + 1, 0) from public.task_board_states
       where project_id = task.project_id and column_id = column_key and task_id <> task.id));
  else
    target_order := array_position(p_sibling_ids, task.id) - 1;
  end if;
  if previous.task_id is null then
    insert into public.task_board_states (task_id, account_id, project_id, column_id, sort_order)
    values (task.id, task.account_id, task.project_id, column_key, target_order);
  end if;

  -- siblings of the project take their place in the list; the moved task
  -- its column and place
  with wanted as (
    select distinct on (s.id) s.id, (s.ord - 1)::integer as sort_order
    from unnest(coalesce(p_sibling_ids, array[task.id])) with ordinality as s(id, ord)
    order by s.id, s.ord
  ), changed as (
    update public.task_board_states b
    set column_id = case when b.task_id = task.id then column_key else b.column_id end,
        sort_order = case when b.task_id = task.id then target_order else w.sort_order end
    from wanted w
    where b.task_id = w.id and b.project_id = task.project_id
      and (b.column_id, b.sort_order) is distinct from
          (case when b.task_id = task.id then column_key else b.column_id end,
           case when b.task_id = task.id then target_order else w.sort_order end)
    returning b.task_id, b.column_id, b.sort_order
  )
  select coalesce(jsonb_object_agg(task_id, jsonb_build_object('column_id', column_id, 'sort_order', sort_order)), '{}')
  into states from changed;
  if previous.task_id is null then
    states := states || jsonb_build_object(task.id, jsonb_build_object('column_id', column_key, 'sort_order', target_order));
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
