#pragma once

#include "scripts/CQuestionScript.h"

// The question script classes: each CTMnnnn hands its number, and with it its
// description, to the interpreter, and the factory constructs it by number
// (CScriptRegistry::RegisterAll). A group of questions joins the list when its
// descriptions are written, the frame-only questions with frameonly.txt. The
// list runs in one ascending order (a test checks it); a description file adds
// lines of its own, about ten numbers a line, in its section and around the
// frame-only questions there.
// clang-format off
#define QUILLON_SCRIPTED_QUESTIONS(X) \
    /* 1001-1008 */ \
    /* q1001-1008.txt */ X(1001) X(1002) X(1003) X(1004) X(1005) X(1006) X(1007) X(1008) \
    /* 1009-1105: basics, files and text editing */ \
    /* q1009-1017.txt */ X(1009) X(1010) X(1011) X(1012) X(1013) X(1014) X(1015) X(1016) X(1017) \
    /* q1018-1024.txt */ X(1018) X(1019) X(1020) X(1021) X(1022) X(1023) X(1024) \
    /* q1025-1032.txt */ X(1025) X(1026) X(1027) X(1028) X(1029) X(1030) X(1031) X(1032) \
    /* q1033-1041.txt */ X(1033) X(1034) X(1035) X(1036) X(1037) X(1038) X(1039) X(1040) X(1041) \
    /* q1042-1048.txt */ X(1042) X(1043) X(1044) X(1045) X(1046) X(1047) X(1048) \
    /* q1049-1057.txt */ X(1049) X(1050) X(1051) X(1052) X(1053) X(1054) X(1055) X(1056) X(1057) \
    /* q1058-1067.txt */ X(1058) X(1059) X(1060) X(1061) X(1062) X(1063) X(1064) X(1065) X(1066) X(1067) \
    /* q1068-1074.txt */ X(1068) X(1069) X(1070) X(1071) X(1072) X(1073) X(1074) \
    /* q1075-1081.txt */ X(1075) X(1076) X(1077) X(1078) X(1079) X(1080) X(1081) \
    /* q1082-1091.txt */ X(1082) X(1083) X(1084) X(1085) \
    /* frame-only */ X(1086) \
    /* q1082-1091.txt */ X(1087) X(1088) \
    /* frame-only */ X(1089) \
    /* q1082-1091.txt */ X(1090) X(1091) \
    /* q1092-1098.txt */ X(1092) X(1093) X(1094) X(1095) X(1096) X(1097) X(1098) \
    /* q1099-1105.txt */ X(1099) X(1100) X(1101) X(1102) X(1103) X(1104) X(1105) \
    /* 1106-1200: slides, backgrounds and drawing */ \
    /* q1106-1112.txt */ X(1106) X(1107) X(1108) X(1109) X(1110) X(1111) X(1112) \
    /* q1113-1121.txt */ X(1113) X(1114) \
    /* frame-only */ X(1115) \
    /* q1113-1121.txt */ X(1116) \
    /* frame-only */ X(1117) \
    /* q1113-1121.txt */ X(1118) X(1119) \
    /* frame-only */ X(1120) \
    /* q1113-1121.txt */ X(1121) \
    /* q1122-1130.txt */ X(1122) X(1123) X(1124) X(1125) X(1126) X(1127) X(1128) X(1129) X(1130) \
    /* q1131-1135.txt */ X(1131) X(1132) \
    /* frame-only */ X(1133) \
    /* q1131-1135.txt */ X(1134) X(1135) \
    /* frame-only */ X(1136) \
    /* frame-only */ X(1137) \
    /* frame-only */ X(1138) \
    /* q1136-1142.txt */ X(1139) \
    /* frame-only */ X(1140) \
    /* q1136-1142.txt */ X(1141) X(1142) \
    /* q1143-1151.txt */ X(1143) X(1144) X(1145) X(1146) X(1147) X(1148) X(1149) \
    /* frame-only */ X(1150) \
    /* q1143-1151.txt */ X(1151) \
    /* q1152-1161.txt */ X(1152) X(1153) X(1154) X(1155) X(1156) X(1157) X(1158) X(1159) X(1160) X(1161) \
    /* q1162-1165.txt */ X(1162) X(1163) X(1164) X(1165) \
    /* q1166-1170.txt */ X(1166) X(1167) X(1168) \
    /* frame-only */ X(1169) \
    /* q1166-1170.txt */ X(1170) \
    /* q1171-1182.txt */ X(1171) X(1172) X(1173) X(1174) X(1175) X(1176) X(1177) X(1178) \
    /* frame-only */ X(1179) \
    /* q1171-1182.txt */ X(1180) X(1181) X(1182) \
    /* q1183-1193.txt */ X(1183) X(1184) X(1185) \
    /* frame-only */ X(1186) \
    /* frame-only */ X(1187) \
    /* q1183-1193.txt */ X(1188) X(1189) X(1190) X(1191) X(1192) X(1193) \
    /* q1194-1200.txt */ X(1194) X(1195) \
    /* frame-only */ X(1196) \
    /* q1194-1200.txt */ X(1197) X(1198) X(1199) X(1200) \
    /* 1201-1272: objects, tables and insertion */ \
    /* q1201-1203.txt */ X(1201) X(1202) X(1203) \
    /* q1204-1210.txt */ X(1204) X(1205) X(1206) X(1207) X(1208) X(1209) X(1210) \
    /* q1211-1215.txt */ X(1211) X(1212) X(1213) X(1214) X(1215) \
    /* q1216-1224.txt */ X(1216) \
    /* frame-only */ X(1217) \
    /* q1216-1224.txt */ X(1218) X(1219) \
    /* frame-only */ X(1220) \
    /* q1216-1224.txt */ X(1221) X(1222) X(1223) X(1224) \
    /* q1225-1230.txt */ X(1225) X(1226) X(1227) X(1228) X(1229) X(1230) \
    /* q1231-1238.txt */ X(1231) X(1232) X(1233) X(1234) X(1235) X(1236) X(1237) X(1238) \
    /* q1239-1246.txt */ X(1239) X(1240) X(1241) \
    /* frame-only */ X(1242) \
    /* q1239-1246.txt */ X(1243) X(1244) X(1245) X(1246) \
    /* q1247-1255.txt */ X(1247) X(1248) X(1249) X(1250) X(1251) X(1252) X(1253) X(1254) X(1255) \
    /* frame-only */ X(1256) \
    /* q1256-1267.txt */ X(1257) X(1258) X(1259) \
    /* frame-only */ X(1260) \
    /* frame-only */ X(1261) \
    /* q1256-1267.txt */ X(1262) \
    /* frame-only */ X(1263) \
    /* frame-only */ X(1264) \
    /* q1256-1267.txt */ X(1265) X(1266) X(1267) \
    /* q1268-1272.txt */ X(1268) X(1269) X(1270) X(1271) X(1272) \
    /* 1273-1335: animation, links, slide show and output */ \
    /* q1273-1278.txt */ X(1273) X(1274) X(1275) X(1276) X(1277) X(1278) \
    /* q1279-1283.txt */ X(1279) X(1280) X(1281) X(1282) X(1283) \
    /* q1284-1288.txt */ X(1284) X(1285) X(1286) X(1287) X(1288) \
    /* q1289-1297.txt */ X(1289) \
    /* frame-only */ X(1290) \
    /* q1289-1297.txt */ X(1291) X(1292) X(1293) \
    /* frame-only */ X(1294) \
    /* q1289-1297.txt */ X(1295) X(1296) X(1297) \
    /* q1298-1303.txt */ X(1298) X(1299) X(1300) X(1301) X(1302) X(1303) \
    /* q1304-1311.txt */ X(1304) X(1305) X(1306) X(1307) X(1308) X(1309) X(1310) X(1311) \
    /* q1312-1317.txt */ X(1312) X(1313) X(1314) X(1315) X(1316) X(1317) \
    /* q1318-1323.txt */ X(1318) X(1319) X(1320) X(1321) X(1322) X(1323) \
    /* q1324-1332.txt */ X(1324) X(1325) X(1326) X(1327) X(1328) X(1329) X(1330) X(1331) X(1332) \
    /* q1333-1335.txt */ X(1333) X(1334) X(1335) \
    /* 1336-1400: frame-only */ \
    X(1336) X(1337) X(1338) X(1339) X(1340) X(1341) X(1342) X(1343) X(1344) X(1345) \
    X(1346) X(1347) X(1348) X(1349) X(1350) X(1351) X(1352) X(1353) X(1354) X(1355) \
    X(1356) X(1357) X(1358) X(1359) X(1360) X(1361) X(1362) X(1363) X(1364) X(1365) \
    X(1366) X(1367) X(1368) X(1369) X(1370) X(1371) X(1372) X(1373) X(1374) X(1375) \
    X(1376) X(1377) X(1378) X(1379) X(1380) X(1381) X(1382) X(1383) X(1384) X(1385) \
    X(1386) X(1387) X(1388) X(1389) X(1390) X(1391) X(1392) X(1393) X(1394) X(1395) \
    X(1396) X(1397) X(1398) X(1399) X(1400)
// clang-format on

// One question script class.
#define QUILLON_QUESTION_CLASS(n)           \
    class CTM##n : public CQuestionScript { \
    public:                                 \
        CTM##n() : CQuestionScript(n) {}    \
    };

QUILLON_SCRIPTED_QUESTIONS(QUILLON_QUESTION_CLASS)
