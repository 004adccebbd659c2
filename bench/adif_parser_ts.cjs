// Times adif-parser-ts reading one ADIF file: prints the median seconds of three parses and the
// number of records it found. usage: node adif_parser_ts.cjs FILE
const fs = require("fs");
const { AdifParser } = require("adif-parser-ts");

const text = fs.readFileSync(process.argv[2], "latin1");
const seconds = [];
let records = 0;
for (let round = 0; round < 3; ++round) {
  const start = process.hrtime.bigint();
  records = AdifParser.parseAdi(text).records.length;
  seconds.push(Number(process.hrtime.bigint() - start) / 1e9);
}
seconds.sort((a, b) => a - b);
console.log(`${seconds[1]} ${records}`);
