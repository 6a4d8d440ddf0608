-- Lessons written by hand or from a comment: a project member proposes one
-- with its evidence and tags; the tags stay few and short.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.act_as('alice');
create temporary table ids as select create_project('Sito', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select add_project_member((select project from ids), tests.uid('bob'));
select tests.act_as_operator();

select tests.allowed('bob', $$insert into project_lessons (project_id, account_id, title, situation, content, kind,
  source_key, evidence, tags) select project, tests.account('Alfa'), 'Migrazioni', 'Prima del rilascio',
  'Provare le migrazioni su una copia', 'procedure', 'manual:1', 'Il rilascio del 3 maggio', array['db', 'rilascio']
  from ids$$, 'a member proposes a lesson with its evidence and tags');
select is(tests.read_as('bob', $$select evidence || ' ' || array_to_string(tags, ',') from project_lessons where title = 'Migrazioni'$$),
  'Il rilascio del 3 maggio db,rilascio', 'the evidence and the tags are kept');
select tests.refused('bob', q, '23514', msg, 'refused: ' || what)
from (values
  ('thirteen tags', $$insert into project_lessons (project_id, account_id, title, tags)
     select project, tests.account('Alfa'), 'Troppe', array_fill('t'::text, array[13]) from ids$$,
   'new row for relation "project_lessons" violates check constraint "project_lessons_tags_check"'),
  ('an empty tag', $$insert into project_lessons (project_id, account_id, title, tags)
     select project, tests.account('Alfa'), 'Vuota', array['ok', ''] from ids$$,
   'new row for relation "project_lessons" violates check constraint "project_lessons_tags_check"')
) as t(what, q, msg);

select * from finish();
rollback;
